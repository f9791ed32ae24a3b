// The perform view's cards and read-outs: the phrase plan, the chord now and next, the evolve
// clocks and each level row's plain-language state.
#include "editor/PerformView.h"

#include <cmath>

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"
#include "engine/Music.h"
#include "engine/PhrasePlan.h"

namespace
{
// One line, shortened with an ellipsis when too long; the fitted form keeps the laid-out glyphs
// of texts that repeat from frame to frame.
void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box)
{
    // Small cards can yield a negative width after margins are taken off, hence the clamp. The
    // final 1.0f forbids squeezing the letters, so long text is cut instead.
    g.drawFittedText (text, box.withWidth (juce::jmax (0, box.getWidth())), juce::Justification::centredLeft, 1, 1.0f);
}

// Indexed by evolveClock's lane number; the order has to match the cases of its switch.
constexpr const char* laneNames[5] { "Grains", "Pad", "Bass", "Atmos A", "Atmos B" };
}

// Splits the degree into whole octaves and a position within the scale, then adds that scale step
// to the root. The octave drops out of the name, so in a seven-note scale degrees 0 and 7 read the
// same.
juce::String PerformView::chordName (int degree, int root, int scale)
{
    static const char* const names[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int n = scale == Music::pentatonic ? 5 : 7;
    // Floor division: degree -1 is the last note of the octave below.
    const int octave = degree >= 0 ? degree / n : -((n - 1 - degree) / n);
    // The subtraction keeps the position within 0 to n - 1 for negative degrees too: with n = 7,
    // degree -1 gives octave -1 and position 6, and -7 gives octave -1 and position 0.
    const int note = root + 60 + 12 * octave + Music::scales[juce::jlimit (0, 4, scale)][degree - n * octave];
    // The second modulo keeps the index positive when the note itself is below zero: -1 becomes
    // 11.
    return names[((note % 12) + 12) % 12];
}

juce::String PerformView::planLine() const
{
    // Read once, so the test and the table lookup use the same value. A negative part means no
    // plan is running.
    const int part = processor.planPart.load();
    if (part >= 0)
        return juce::String ("PHRASE / ") + PhrasePlan::stages[juce::jmin (part, PhrasePlan::numStages - 1)];
    return "PHRASE PLAN OFF / Enable 16 or 32 bars to shape an arc";
}

// NOW uses the degree the processor publishes, while NEXT is looked up here from the custom phrase
// or the built-in progression.
juce::String PerformView::chordLine() const
{
    const bool custom = raw ("customPhrase") > 0.5f;
    const int progression = (int) raw ("progression");
    // Built-in progressions 6, 9 and 11 have eight steps and the others four. The minimum of 1
    // protects the modulo below from a zero length.
    const int steps = juce::jmax (1, custom ? (int) raw ("phraseLength")
                                            : (progression == 6 || progression == 9 || progression == 11 ? 8 : 4));
    const int step = processor.chordStep.load();
    // Wraps past the end, so step 3 of 4 is followed by 0, and stays in range for a negative step
    // as well.
    const int next = ((step + 1) % steps + steps) % steps;
    const int nextDegree = custom ? (int) raw (OrvelProcessor::indexedId ("phrase", next, 0))
                                  : Music::journeys[juce::jlimit (0, 11, progression)][next];
    const int root = (int) raw ("root"), scale = (int) raw ("scale");
    return "NOW " + chordName (processor.chordDegree.load(), root, scale) + "  \xe2\x86\x92  NEXT "
         + chordName (nextDegree, root, scale) + "     STEP " + juce::String (step + 1) + " / " + juce::String (steps);
}

// Counts down to a lane's next change. Each case turns its parameters into a rate and an active
// flag; inactive lanes read as steady.
juce::String PerformView::evolveClock (int lane) const
{
    const bool evolving = raw ("evolveOn") > 0.5f;
    // The grains setting counts from 0 and has no off position, so it is shifted to start at 1. In
    // the other lanes 0 is a special value.
    const int grainsRate = (int) raw ("evolveRate") + 1;
    int rate = 0;
    bool active = false;
    switch (lane)
    {
        case 0: rate = grainsRate; active = evolving; break;
        // A pad rate of 0 follows the grains rate; for the bass and both atmosphere lanes, 0 means
        // off.
        case 1: rate = (int) raw ("evolvePadRate"); rate = rate == 0 ? grainsRate : rate; active = evolving; break;
        case 2: rate = (int) raw ("evolveBassRate"); active = evolving && rate > 0; break;
        // The atmosphere lanes run on their own rates and ignore evolveOn.
        case 3: rate = (int) raw ("evolveTextureRateA"); active = rate > 0; break;
        default: rate = (int) raw ("evolveTextureRateB"); active = rate > 0; break;
    }
    const juce::String name = laneNames[juce::jlimit (0, 4, lane)];
    if (! active)
        return name + " / steady";
    // The period doubles with each rate step: rate 3 is 4 beats for lanes 0 to 2 and 16 beats for
    // the atmosphere lanes.
    const double period = std::ldexp (1.0, juce::jmax (rate, 1) - 1) * (lane >= 3 ? 4.0 : 1.0);
    // With a period of 16 at beat 36, 12 beats remain, shown as 3.0 bars of four beats. Exactly on
    // a boundary the full period is shown, not zero.
    const double beats = period - std::fmod (juce::jmax (processor.beatPosition.load(), 0.0), period);
    return name + " / " + juce::String (beats * 0.25, 1) + " bars";
}

// The first match wins, so a cause the user has set, such as mute or a closed fader, is named
// before the signal is looked at.
juce::String PerformView::rowStatus (int index) const
{
    const auto& row = rows[(size_t) index];
    if (raw (row.muteId) > 0.5f)
        return "Muted";
    if (raw (row.levelId) < 0.00001f)
        return "Fader at silence";
    // Rows with a null id have no generator switch and skip this test.
    if (row.generatorId != nullptr && raw (row.generatorId) < 0.5f)
        return "Generator off / click name to edit";
    // Uses the row's mixer channel, not its index: DRUMS is row 4 but reads channel 7. The
    // threshold is -80 dB relative to a peak of 1.
    if (processor.channelPeaks[row.meterChannel].load() > 0.0001f)
        return "Active";
    if (raw ("playing") > 0.5f)
        return "Waiting for signal";
    return "Transport paused";
}

//==============================================================================
void PerformView::paint (juce::Graphics& g)
{
    {
        // The cards cover most of the view: their insides (clear of the rounded corners) need no
        // background under them.
        const juce::Graphics::ScopedSaveState state (g);
        for (auto* card : { &motionCard, &harmonyCard, &sceneCard, &planCard, &chordCard })
            g.excludeClipRegion (card->reduced (12));
        for (auto& card : rowCards)
            g.excludeClipRegion (card.reduced (12));
        // Fills only what the exclusions left. The block ends here so the clip is restored;
        // otherwise the cards' insides could not be drawn.
        g.fillAll (Theme::bg);
    }

    Theme::card (g, motionCard, Theme::coral);
    g.setColour (Theme::coral);
    g.setFont (Theme::font (12.0f, true));
    drawLine (g, "ASTERISM MOTION", { motionCard.getX() + 10, motionCard.getY() + 6, motionCard.getWidth() - 20, 22 });
    g.setColour (Theme::text);
    g.setFont (Theme::font (10.0f, false));
    drawLine (g, "BPM sets timing; rotation sets speed.",
              { motionCard.getX() + 10, motionCard.getBottom() - 22, motionCard.getWidth() - 20, 18 });

    Theme::card (g, harmonyCard, Theme::evolve);
    Theme::card (g, sceneCard, Theme::mod);
    g.setFont (Theme::font (12.0f, true));
    g.setColour (Theme::evolve);
    drawLine (g, "HARMONY + PHRASE", { harmonyCard.getX() + 10, harmonyCard.getY() + 8, harmonyCard.getWidth() - 20, 22 });
    g.setColour (Theme::mod);
    // The 136 px leave room for the MORPH button, which takes up to 110 px plus a 10 px margin at
    // the card's right edge.
    drawLine (g, "SCENES A / B", { sceneCard.getX() + 10, sceneCard.getY() + 8, sceneCard.getWidth() - 136, 32 });

    Theme::card (g, planCard, Theme::evolve);
    Theme::card (g, chordCard, Theme::layerB);
    for (size_t i = 0; i < rowCards.size(); ++i)
        Theme::card (g, rowCards[i], Theme::pageColours[i]);

    {
        const auto [x, y, w, h] = std::tuple { planCard.getX(), planCard.getY(), planCard.getWidth(), planCard.getHeight() };
        g.setColour (Theme::text);
        g.setFont (Theme::font (14.0f, false));
        drawLine (g, planLine(), { x + 12, y + 12, w - 24, 22 });
        // At most 10 px high and resting 12 px above the card's bottom; a card too low for that
        // gets a thinner bar.
        const float trackHeight = (float) juce::jlimit (0, 10, h - 24);
        const float trackWidth = (float) juce::jmax (0, w - 24);
        const juce::Rectangle<float> track ((float) x + 12.0f, (float) (y + h - 12) - trackHeight, trackWidth, trackHeight);
        g.setColour (Theme::line);
        g.fillRoundedRectangle (track, 4.0f);
        // Clamped so the filled part cannot run outside its track.
        const float progress = juce::jlimit (0.0f, 1.0f, processor.planProgress.load());
        g.setColour (Theme::evolve);
        g.fillRoundedRectangle (track.withWidth (trackWidth * progress), 4.0f);
    }

    {
        const int x = chordCard.getX(), y = chordCard.getY(), w = chordCard.getWidth();
        g.setColour (Theme::text);
        g.setFont (Theme::font (15.0f, false));
        drawLine (g, chordLine(), { x + 12, y + 12, w - 24, 22 });
        g.setFont (Theme::font (12.0f, false));
        const int cw = (w - 24) / 5;
        for (int lane = 0; lane < 5; ++lane)
        {
            const auto text = evolveClock (lane);
            // The colour depends on the wording evolveClock returns, so changing "steady" there
            // means changing it here.
            g.setColour (text.endsWith ("steady") ? Theme::muted : Theme::layerB);
            drawLine (g, text, { x + 12 + lane * cw, y + 43, cw, 28 });
        }
    }

    g.setFont (Theme::font (11.0f, false));
    for (int i = 0; i < 8; ++i)
    {
        const auto& card = rowCards[(size_t) i];
        const auto status = rowStatus (i);
        // Matches rowStatus's text exactly; the two must be changed together.
        g.setColour (status == "Active" ? Theme::mint : Theme::muted);
        // Starts 70 px below the card's top, just under the fader, which ends at 67.
        drawLine (g, status, { card.getX() + 10, card.getBottom() - 24, card.getWidth() - 20, 24 });
    }
}
