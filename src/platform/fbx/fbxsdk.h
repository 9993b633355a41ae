// The FBX reader as the import sees it: everything in one include.
#pragma once

#include "platform/fbx/kfbx_layer.h"
#include "platform/fbx/kfbx_math.h"
#include "platform/fbx/kfbx_mesh.h"
#include "platform/fbx/kfbx_node.h"
#include "platform/fbx/kfbx_scene.h"
#include "platform/fbx/kfbx_sdk_manager.h"
#include "platform/fbx/kfbx_surface.h"
#include "platform/fbx/kstring.h"
