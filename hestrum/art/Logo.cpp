// The product logo shown in the empty picture frame and the About box.
#include "Art.h"

#include <cmath>

namespace art {

Canvas logoImage()
{
    Canvas c(340, 255);
    clear(c, rgb(0, 0, 0));
    fill(c, rect(0, 0, 340, 255), linear(0, 0, rgb(8, 24, 84), 340, 255, rgb(20, 110, 170)));
    // Soft light rings behind the camera.
    for (int i = 0; i < 5; ++i)
        fill(c, ring(110, 150, 40.0 + i * 22, 41.5 + i * 22), solid(rgb(255, 255, 255)), true, 0.10f);
    // A fan of three pictures leaving the camera.
    drawPhotoPictogram(c, 196, 104, 3.2, 26, 19);
    drawPhotoPictogram(c, 210, 132, 3.2, 26, 19);
    drawCameraPictogram(c, 24, 112, 5.2);
    fill(c, rect(0, 226, 340, 255), solid(rgb(0, 0, 0)), true, 0.35f);

    Paint white = solid(rgb(255, 255, 255));
    Paint gold = linear(0, 30, rgb(255, 236, 140), 0, 72, rgb(230, 160, 20));
    strokeText(c, "ORVANE", 22, 14, 14, 2.6, solid(rgb(200, 220, 255)), 0.0);
    double w = strokeText(c, "TAMBER", 22, 38, 34, 6.5, gold, 0.18);
    strokeText(c, "SNAPWAY", 22 + w * 0.18, 82, 18, 3.4, white, 0.18);
    strokeText(c, "TWAIN", 244, 234, 12, 2.2, solid(rgb(200, 220, 255)), 0.0);
    return c;
}

}  // namespace art
