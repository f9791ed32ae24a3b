// Eight-channel stereo mixer. So far only its sample type, which the voice filters
// and the effects share; the mixer's channels and routing join this class.
#pragma once

class StereoMixer
{
public:
    struct Stereo
    {
        float left = 0.0f;
        float right = 0.0f;
    };
};
