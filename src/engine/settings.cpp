/*
 * Defines the one global settings record; as a static object it starts zeroed.
 */
#include "engine/settings.h"

Settings settings;
