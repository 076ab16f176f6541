// net sits below feed.
#pragma once

#include "core/Thing.h"
  #  include "feed/Buffer.h"
