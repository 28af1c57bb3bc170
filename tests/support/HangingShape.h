#pragma once

#include "ui/PathBuilder.h"
#include "ui/Shape.h"

namespace testing_support {

// A plate hanging from the top edge, as the sample pills are cut: square top corners,
// rounded bottom ones.
inline ui::Shape hanging(double radius)
{
    return ui::Shape([radius](const QRectF& rect) {
        ui::PathBuilder path;
        path.moveTo(rect.topLeft())
            .lineTo(rect.topRight())
            .tangentArc(rect.bottomRight(), rect.bottomLeft(), radius)
            .tangentArc(rect.bottomLeft(), rect.topLeft(), radius)
            .close();
        return path.path();
    });
}

} // namespace testing_support
