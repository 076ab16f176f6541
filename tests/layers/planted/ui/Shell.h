// ui may include every layer below it, but not resources, which hold no code.
#pragma once

#include "Local.h"
#include "core/Thing.h"
#include "feed/Reader.h"
#include "resources/Strings.h"
