/*
 * Measures the stack of active children first, then places them downwards from its top edge.
 */
#include "platform/scene/VerticalLayout.h"

#include <vector>

#include "platform/scene/GameObject.h"

namespace Platform {

void VerticalLayout::Apply() const {
    const GameObject& owner = gameObject();
    std::vector<GameObject*> items;
    float total = 0;
    for (const auto& child : owner.children()) {
        if (!child->activeSelf() || child->ignoreLayout) continue;
        if (!items.empty()) total += spacing;
        total += child->RectSize().y;
        items.push_back(child.get());
    }
    if (items.empty()) return;
    const Vec2 area = owner.RectSize();
    const float centreX = (0.5f - owner.pivot.x) * area.x;
    // Local y of the stack's top: an area of 300 with pivot 0.5 and a total of 200 gives 150 - 50
    // = 100, so the stack runs from 100 to -100.
    float edge = (1 - owner.pivot.y) * area.y - (area.y - total) / 2;
    for (GameObject* item : items) {
        const float h = item->RectSize().y;
        item->SetCentreInParent({centreX, edge - h / 2});
        edge -= h + spacing;
    }
}

}  // namespace Platform
