#pragma once
// The scene graph. Everything the game draws is a GeNode; a GeBranch is an
// ordered list of children walked three ways: render (by the frame passes),
// update (once per physics step from `root`) and renderShadowVolume (once per
// light in view per frame while volume shadows are on). Branches never own
// their children: whoever created a node deletes it.

#include <cstdint>
#include <list>

class Light;

class GeNode {
public:
    GeNode() = default;

    // Drawn by a parent branch only while non-zero; updates and shadow passes ignore it.
    uint8_t visible = 1;

    // Draws the node with the current OpenGL state and modelview matrix.
    virtual void render() = 0;
    // Called once per physics step.
    virtual void update() {}
    // Draws the node's stencil shadow volume for one light.
    virtual void renderShadowVolume(Light* /*light*/) {}

protected:
    // Not deleted through a GeNode pointer: the mesh family declares its own
    // virtual destructor.
    ~GeNode() = default;
};

// A branch is itself the ordered list of its children: the first child is
// drawn, updated and shadowed first. Destroying a branch frees only the list.
class GeBranch : public GeNode, public std::list<GeNode*> {
public:
    void render() override;
    void update() override;
    void renderShadowVolume(Light* light) override;

    // Called by render before the children are drawn.
    virtual void enter() {}
    // Called by update before the children are updated.
    virtual void updateSelf() {}
    // Called by render after the children are drawn.
    virtual void leave() {}

    virtual ~GeBranch() = default;
};

// The HUD branch: its texts draw with no texture bound.
class GeHud : public GeBranch {
public:
    void enter() override;
};

// The static nodes, alive for the whole run; constructed before main in the
// order world, root, hud.
extern GeBranch world;
extern GeBranch root;
extern GeHud hud;
