// The TAPE page's transport: the loaded sample as a tape between two reels. The reels turn with
// the grain read position and jog it when turned by hand (one second of audio per turn); the
// timeline shows the overview, the IN and OUT markers and the head, which drag to trim and
// scrub; CUE BACK and CUE NEXT move the head by 100 ms and HOLD BRAKE (or the key B) slows the
// grains while held. Every drag is one change gesture, so one undo step. Without a sample to
// work on (no sample, or the application's live input) the deck ignores the pointer.
#pragma once

#include <JuceHeader.h>

#include <memory>
#include <utility>

#include "core/OrvelProcessor.h"
#include "surface/NumberText.h"

class TapeDeck : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit TapeDeck (OrvelProcessor&);
    ~TapeDeck() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // The surface's refresh tick while the TAPE page is current.
    void update();
    // (IN, OUT) as fractions of the whole sample; OUT is at least 0.001 above IN.
    std::pair<float, float> region() const;
    // Moves the head by a signed number of seconds, as one gesture on "position".
    void nudge (float seconds);
    // Writes a dragged value (a fraction of the whole sample) to the parameter of `dragMode`.
    void writeDrag (float value, float in, float out);

    void paintReels (juce::Graphics&, float head) const;
    void paintTimeline (juce::Graphics&) const;

    // A sample to work on: one is loaded and, in the application, the source is not live input.
    bool isLive() const;
    // The head as a fraction of the whole sample: 0 when not live, the dragged value while the
    // head is dragged, else the read position inside the region.
    float head() const;

    // Where everything sits for a deck of a given size.
    struct Geometry
    {
        static Geometry of (int width, int height);

        float w = 0, h = 0;
        float radius = 0;          // R
        float leftX = 0, rightX = 0, centreY = 0;
        float trackWidth = 0;      // tw
        float trackTop = 0;        // y0

        float reelX (int reel) const { return reel == 0 ? leftX : rightX; }
        float xOf (float fraction) const { return 31.0f + trackWidth * fraction; }
        int reelAt (juce::Point<float>) const;   // 0, 1, or -1 for neither
        bool inTimeline (juce::Point<float>) const;
    };
    Geometry geometry() const { return Geometry::of (getWidth(), getHeight()); }

    OrvelProcessor& processor;
    juce::TextButton cueBackButton { "CUE BACK" };
    juce::TextButton cueNextButton { "CUE NEXT" };
    juce::TextButton brakeButton { "HOLD BRAKE" };

    int dragMode = 0;          // 0 none, 1 head ("position"), 2 IN ("trimStart"), 3 OUT ("trimEnd")
    float dragValue = 0.0f;    // last value the running drag wrote, as a fraction of the sample
    float lastHead = 0.0f;     // the head at the previous update
    float reelAngle = 0.0f;    // radians, kept within +-4 pi
    int grabbedReel = -1;      // -1 none, 0 left, 1 right
    float lastAngle = 0.0f;    // pointer angle about the grabbed reel at the last reel event
    bool jogging = false;      // the pointer is outside the grabbed reel's hub and lastAngle is valid

private:
    void release();
    void applyBrake();
    void dragReel (juce::Point<float>, float in, float out);
    const char* dragParameter() const;
    float value (const char* id) const { return processor.parameterTable.value (id); }

    // What the picture shows; the refresh repaints only when it changed.
    struct Picture
    {
        bool live = false, tapeOn = false;
        float seconds = 0, speed = 0, in = 0, out = 0, head = 0, reelAngle = 0;
        int dragMode = 0, grabbedReel = -1;
        std::weak_ptr<const OrvelProcessor::SampleAsset> sample;
        bool same (const Picture&) const;
    };
    Picture picture() const;
    Picture shown;

    // Shapes of the current size, built on resize; painting places them with transforms.
    struct Shapes
    {
        juce::Path reelPanel, reelPanelOutline, tape, timelineCard, timelineOutline;
        juce::Path disc[2], thinRim[2], thickRim[2], hub[2], hubRing[2];
        juce::Path unitCircle, spokes, markerTab, smallMarkerTab, headTab;
    };
    Shapes shapes;

    juce::Font titleFont, statusFont, hintFont, nameFont, tabFont, timeFont, headTimeFont, speedFont;
    mutable NumberText inText, headText, outText, speedText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeDeck)
};
