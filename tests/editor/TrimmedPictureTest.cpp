// TrimmedPicture: a kept picture drawn back only where it holds ink, looking as the component
// painted directly, and made again when the component repaints.
#include "editor/Dial.h"
#include "editor/InstrumentLook.h"
#include "editor/Theme.h"
#include "editor/TrimmedPicture.h"
#include "PaintProbe.h"
#include "TestSupport.h"

namespace
{
// A card with a dial on it, painted with or without the dial's picture.
struct DialOnCard : juce::Component
{
    explicit DialOnCard (OrvelProcessor& processor) : dial (processor, "size", "GRAIN", "", Theme::mint)
    {
        setLookAndFeel (&look);
        setSize (160, 170);
        dial.setBounds (30, 20, 100, 130);
        addAndMakeVisible (dial);
    }
    ~DialOnCard() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { Theme::card (g, getLocalBounds(), Theme::coral); }

    juce::Image draw()
    {
        juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (image);
        paintEntireComponent (g, true);
        return image;
    }

    juce::Image drawDirectly()
    {
        // Dropping the picture frees it, so a new one may well reuse its address: check that
        // the draw ran with no picture at all rather than comparing pointers.
        dial.setCachedComponentImage (nullptr);
        EXPECT_EQ (dial.getCachedComponentImage(), nullptr);
        auto image = draw();
        TrimmedPicture::keep (dial);
        EXPECT_NE (dynamic_cast<TrimmedPicture*> (dial.getCachedComponentImage()), nullptr);
        return image;
    }

    InstrumentLook look;
    Dial dial;
};

}

// Drawn back through its bands the dial looks as painted directly, and again after its value moves.
TEST (TrimmedPicture, LooksAsPaintedDirectlyAndFollowsRepaints)
{
    OrvelProcessor processor;
    DialOnCard scene (processor);
    auto* picture = dynamic_cast<TrimmedPicture*> (scene.dial.getCachedComponentImage());
    ASSERT_NE (picture, nullptr);

    scene.draw();
    EXPECT_LE (paint_probe::worstDistance (scene.draw(), scene.drawDirectly()), 1);

    const auto before = scene.draw();
    scene.dial.slider.setValue (scene.dial.slider.getMaximum(), juce::sendNotificationSync);
    const auto after = scene.draw();
    EXPECT_GT (paint_probe::worstDistance (before, after), 40);  // the arc moved
    EXPECT_LE (paint_probe::worstDistance (after, scene.drawDirectly()), 1);
}

// The bands hold every pixel with ink, and leave out most of what is clear round a small shape.
TEST (TrimmedPicture, BandsCoverTheInkAndLittleElse)
{
    struct Spot : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::white);
            g.fillEllipse (30.0f, 40.0f, 40.0f, 40.0f);
            g.fillRect (2, 110, 3, 2);  // a lone speck far from the disc
        }
    };
    Spot spot;
    spot.setSize (100, 130);
    TrimmedPicture::keep (spot);
    auto& picture = *dynamic_cast<TrimmedPicture*> (spot.getCachedComponentImage());

    juce::Image target (juce::Image::ARGB, 100, 130, true);
    {
        juce::Graphics g (target);
        spot.paintEntireComponent (g, true);  // the component itself, not through its picture
    }
    {
        juce::Image through (juce::Image::ARGB, 100, 130, true);
        juce::Graphics g (through);
        picture.paint (g);
    }

    int area = 0;
    for (auto& band : picture.inkedArea())
        area += band.getWidth() * band.getHeight();
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 100; ++x)
            if (target.getPixelAt (x, y).getAlpha() != 0)
                ASSERT_TRUE (picture.inkedArea().containsPoint ({ x, y })) << x << ", " << y;
    // The disc's square is 1,600 pixels and the speck 6; the bands may add their allowance each.
    EXPECT_LT (area, 1600 + 6 + 4 * TrimmedPicture::wasteAllowed);
    EXPECT_GE (area, 1256);  // the disc itself, pi * 20 * 20
}
