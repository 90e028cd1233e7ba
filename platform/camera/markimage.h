#pragma once
// A locating mark rendered into a grey image: a bright cross inside a bright ring on a dark ground, the
// simulated camera's picture when it has no image files, and the scenes of the camera tests.
#include <memory>

class CImg;

struct CMarkScene {
    int m_Width = 1280;
    int m_Height = 1024;
    double m_Col = 640, m_Row = 512;  // mark centre, image pixels (pixel x covers x - 0.5 .. x + 0.5)
    double m_Angle = 0;               // rad, counter-clockwise on the screen
    double m_Diameter = 100;          // outer diameter of the ring, pixels
    double m_NoiseSigma = 0;          // grey levels of added Gaussian noise
    unsigned m_Seed = 1;              // of the noise
};

// An 8-bit image of the scene; pixels near the mark are the mean of 4 x 4 samples.
std::unique_ptr<CImg> RenderMarkImage(const CMarkScene& scene);
