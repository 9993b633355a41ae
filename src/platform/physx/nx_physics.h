#pragma once
// The physics layer in one include: our PhysX-2.8-style SDK on Bullet 3.
#include "platform/physx/nx_sdk.h"
#include "platform/physx/nx_wheel.h"
