// Clean: ui may include every layer below it and the resources.
#pragma once

#include "Local.h"
#include "core/Thing.h"
#include "feed/Reader.h"
#include "resources/Strings.h"
