/*
 * Finds the camera that draws a canvas and the number of screen units one layout unit covers.
 */
#include "platform/scene/Canvas.h"

#include <algorithm>

#include "platform/render/Letterbox.h"
#include "platform/scene/Camera.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/ResolutionScaler.h"

namespace Platform {

Camera* Canvas::FindCamera() const {
    return camera ? camera : gameObject().GetComponentInParent<Camera>();
}

float Canvas::ScaleFactor() const {
    auto* scaler =
        static_cast<ResolutionScaler*>(gameObject().builtIn(ComponentKind::ResolutionScaler));
    if (!scaler || !scaler->enabled) return 1;
    const Vec2 ref = scaler->referenceResolution;
    if (ref.x <= 0 || ref.y <= 0) return 1;
    // The smaller ratio wins so that the whole reference rectangle fits: on 1536 x 2048, a 768 x
    // 2048 reference gives min(2, 1) = 1.
    return std::min(Letterbox::CanvasWidth / ref.x, Letterbox::CanvasHeight / ref.y);
}

void Canvas::RemapReferences(const CloneMap& map) {
    camera = map(camera);
}

}  // namespace Platform
