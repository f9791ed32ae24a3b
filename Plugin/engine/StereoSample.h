// The stereo sample of the mixer, the voice filters, the effects, the take stems and the
// designer voices; everything spells it StereoMixer::Stereo. It lives apart so that the
// voice filter can use it while the mixer owns voice filters by value.
#pragma once

struct StereoSample
{
    float left = 0.0f;
    float right = 0.0f;
};
