// The surface's parameter-bound controls: every dial, choice and switch filed by its parameter
// id, the families built by rule, the two sliders, the seed field and the colour groups.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "editor/BoundParameter.h"
#include "editor/Theme.h"

#include <cmath>

namespace
{
// One table row for addDial. The tables hold only pointers to literals and theme colours, so a new
// dial of this plain kind needs a row and no code.
struct DialRow
{
    // Names the parameter the dial is bound to and is also the key under which the dial is filed
    // in dials.
    const char* id;
    const char* label;
    // The address is stored and the colour is read when the dial is built, so the tables do not
    // depend on the theme colours being initialized before them.
    const juce::Colour* colour;
    const char* tooltip;
};

// Page dials built before the harmony choices, page by page.
const DialRow pageDials[] {
    { "tempo", "TEMPO", &Theme::phrase, "Local tempo. Host Sync reads the DAW tempo and transport when available." },

    { "position", "POSITION", &Theme::mint, "Scrub the selected source region. New grains follow a smoothed read head." },
    { "size", "DURATION", &Theme::mint, "Grain length from 10 ms to two seconds." },
    { "density", "DENSITY", &Theme::mint, "Grains per second. Normalized overlap avoids sudden level build-up." },
    { "scatter", "SCATTER", &Theme::mint, "Random spread around the read head." },
    { "pitch", "TRANSPOSE", &Theme::mint, "Base sample transposition in semitones." },
    { "pitchScatter", "PITCH DRIFT", &Theme::mint, "Pitch variation per grain; scale-quantized when Harmony is enabled." },
    { "roamRange", "TRAVEL", &Theme::layerB, "Range of automatic source movement." },
    { "roamSpeed", "SPEED", &Theme::layerB, "Source travel speed, separate from the grain pitch." },
    { "wander", "WANDER", &Theme::layerB, "Slow drift around the travel path." },
    { "jump", "JUMP", &Theme::layerB, "Intermittent position jumps." },
    { "hold", "HOLD", &Theme::layerB, "Temporarily hold source movement. The motion clock keeps running." },
    { "reverse", "REVERSE", &Theme::layerB, "Probability of a backward grain." },
    { "elastic", "ELASTIC", &Theme::layerB, "Slows source movement without changing grain pitch." },
    { "chaos", "CHAOS", &Theme::layerB, "Changes jump timing." },
    { "spread", "WIDTH", &Theme::mint, "Stereo spread across the granular cloud." },
    { "sampleNote", "SOURCE NOTE", &Theme::mint, "MIDI note of the source fundamental. Factory samples use C3 / MIDI 48." },

    { "balls", "PARTICLES", &Theme::coral, "One scale-aware chord voice is assigned to each particle." },
    { "gravity", "GRAVITY", &Theme::coral, "Downward acceleration. Drag the Asterism field to perform gravity." },
    { "rotation", "ROTATION", &Theme::coral, "Speed and direction of the collision walls." },
    { "bounce", "ENERGY", &Theme::coral, "How much energy remains after an impact." },
    { "orbAttack", "ATTACK", &Theme::coral, "Collision voice fade-in. Each new note captures its own envelope." },
    { "orbRelease", "RELEASE", &Theme::coral, "Tail length. In ADSR mode this is the time from sustain to silence." },
    { "orbDecay", "DECAY", &Theme::mod, "Time from peak to sustain level." },
    { "orbSustain", "SUSTAIN", &Theme::mod, "Level during the collision note hold." },
    { "orbHold", "HOLD", &Theme::mod, "Time to hold the sustain level before release." },
    { "brightness", "BRIGHTNESS", &Theme::coral, "Brightness of upper modal partials." },
    { "probability", "CHANCE", &Theme::coral, "Probability of turning an impact into a note." },
    { "octave", "OCTAVE", &Theme::coral, "Transpose the collision instrument by octaves." },
    { "orbReverb", "SHARED SEND", &Theme::coral, "Post-fader Asterism send to the shared delay, shimmer and reverb." },
    { "sensitivity", "DYNAMICS", &Theme::coral, "How strongly impact speed controls note velocity." },
    { "swarm", "SWARM", &Theme::coral, "Adds turbulence to the Asterism particles." },
    { "swarmOrbit", "ORBIT", &Theme::coral, "Clockwise or counterclockwise circulation." },
    { "swarmPull", "PULL", &Theme::coral, "Attract particles inward or push them outward." },
    { "swarmDrag", "DRAG", &Theme::coral, "Slow particle movement over time." },
    { "wallRepeat", "WALL GAP", &Theme::coral, "Minimum time between hits from the same wall." },

    { "padVolume", "PAD LEVEL", &Theme::blue, "Independent chord-pad level." },
    { "padAttack", "ATTACK s", &Theme::blue, "Chord-pad fade-in time in seconds." },
    { "padRelease", "RELEASE s", &Theme::blue, "Pad release time in seconds." },
    { "padBrightness", "BRIGHTNESS", &Theme::blue, "Upper harmonic balance of the pad." },
    { "padDetune", "DETUNE", &Theme::blue, "Stereo oscillator detune." },
    { "padOctave", "OCTAVE", &Theme::blue, "Pad octave relative to the common chord framework." },

    { "bassTone", "BASS TONE", &Theme::bass, "Shape the harmonic colour of the selected bass voice." },
    { "bassRegister", "BASS OCTAVE", &Theme::bass, "Transpose the whole bass voice in octaves, including chord, wall, step and MIDI notes." },
    { "bassLevel", "BASS LEVEL", &Theme::bass, "Bass mixer channel level." },
    { "bassAttack", "ATTACK", &Theme::bass, "Bass note fade-in time." },
    { "bassRelease", "RELEASE", &Theme::bass, "Bass note fade-out time." },
    { "bassGlide", "GLIDE", &Theme::bass, "Pitch glide between held notes or chord roots." },
    { "bassChannel", "MIDI CH", &Theme::bass, "MIDI channel reserved for bass in MIDI mode." },
    { "bassOctave", "MIDI OCT", &Theme::bass, "Octave shift for played bass notes." },

    { "textureTone", "TONE", &Theme::atmosphere, "Low-pass tone for Atmosphere A." },
    { "textureDensity", "EVENTS", &Theme::atmosphere, "Event density for Atmosphere A." },
    { "textureMotion", "MOTION", &Theme::atmosphere, "Speed of the texture's internal movement, separate from its musical clock." },
    { "textureTrimA", "A TRIM", &Theme::atmosphere, "Level of Atmosphere A before the crossfade." },
    { "noise", "NOISE", &Theme::atmosphere, "Blend filtered noise into the enabled Atmosphere layer." },
    { "noiseColor", "COLOR", &Theme::atmosphere, "Dark rumble through neutral to bright hiss." },
    { "noisePulse", "PULSE", &Theme::atmosphere, "Depth of the slow noise swell, driven by Motion." },
    { "noiseWidth", "WIDTH", &Theme::atmosphere, "Blend from centered to independent stereo noise." },
    { "textureTrimB", "B TRIM", &Theme::layerB, "Level of Atmosphere B before the crossfade." },
    { "textureToneB", "TONE", &Theme::layerB, "Low-pass tone for Atmosphere B." },
    { "textureDensityB", "EVENTS", &Theme::layerB, "Event density for Atmosphere B." },
    { "textureMotionB", "MOTION", &Theme::layerB, "Speed of the texture's internal movement, separate from its musical clock." },
    { "noiseB", "NOISE", &Theme::layerB, "Noise blend for Atmosphere B." },
    { "noiseColorB", "COLOR", &Theme::layerB, "Noise color for Atmosphere B." },
    { "noisePulseB", "PULSE", &Theme::layerB, "Noise swell depth for Atmosphere B." },
    { "noiseWidthB", "WIDTH", &Theme::layerB, "Noise stereo width for Atmosphere B." },
    { "textureVolume", "CHANNEL LEVEL", &Theme::atmosphere, "Atmosphere channel fader after the A/B crossfade." },

    { "kickLevel", "KICK", &Theme::drumVoices[0], "Level of the kick before the Drums fader." },
    { "lowTomLevel", "LOW TOM", &Theme::drumVoices[1], "Level of the low tom before the Drums fader." },
    { "midTomLevel", "MID TOM", &Theme::drumVoices[2], "Level of the mid tom before the Drums fader." },
    { "highTomLevel", "HIGH TOM", &Theme::drumVoices[3], "Level of the high tom before the Drums fader." },
    { "drumDensity", "DENSITY", &Theme::drums, "How many optional hits join the core pulse." },
    { "drumVariation", "VARIATION", &Theme::drums, "Amount of seeded ghost notes, fills and velocity variation." },
    { "drumSwing", "SWING", &Theme::drums, "Delay alternate sixteenth notes." },
    { "drumTone", "TONE", &Theme::drums, "Brightness of the kick and toms." },
    { "drumWear", "WEAR", &Theme::drums, "Adds bit reduction and softens transients." },
    { "drumDecay", "DECAY", &Theme::drums, "Length of the individual drum voices." },
    { "drumDrive", "DRIVE", &Theme::drums, "Soft saturation for the drum kit. Zero keeps the original sound." },
    { "drumWidth", "WIDTH", &Theme::drums, "Stereo spread of the toms. Zero is mono; one keeps the original width." },
    { "drumVolume", "LEVEL", &Theme::drums, "Drums mixer level." },
    { "drumSend", "SHARED SEND", &Theme::drums, "Drums send to the shared delay, shimmer and reverb." },

    { "wow", "WOW", &Theme::tape, "Slow, seeded random tape-speed drift." },
    { "flutter", "FLUTTER", &Theme::tape, "Faster interpolated tape-speed variation." },
    { "hiss", "HISS", &Theme::tape, "Soft colored tape noise." },
    { "dropout", "DROPOUT", &Theme::tape, "Seeded intermittent tape level loss." },
    { "crinkle", "CRINKLE", &Theme::tape, "Pitch disturbances from tape wear." },
    { "saturation", "DRIVE", &Theme::tape, "Soft tape saturation." },

    { "delayTime", "TIME", &Theme::delay, "Smoothed stereo delay time." },
    { "delay", "RETURN", &Theme::delay, "Stereo delay return level." },
    { "feedback", "FEEDBACK", &Theme::delay, "Cross-feedback between left and right echoes." },
    { "cutoff", "ECHO TONE", &Theme::delay, "Low-pass filter in the delay feedback." },
    { "reverb", "RETURN", &Theme::reverb, "Granular reverb send." },
    { "decay", "DECAY", &Theme::reverb, "Decay time of the modulated feedback network." },
    { "room", "SIZE", &Theme::reverb, "Size of the reverb delay network." },
    { "damping", "DAMPING", &Theme::reverb, "High-frequency damping inside the space." },
    { "modulation", "MOTION", &Theme::reverb, "Subtle reverb delay modulation." },
    { "predelay", "PREDELAY", &Theme::reverb, "Gap between the direct signal and reverberation." },
    { "shimmer", "RETURN", &Theme::shimmer, "Level of the diffused pitch-shifted cloud." },
    { "shimmerFeedback", "REGENERATE", &Theme::shimmer, "Feedback within the shimmer cloud." },
    { "shimmerShift", "VOICE I", &Theme::shimmer, "Pitch interval of the first shimmer voice." },
    { "shimmerShift2", "VOICE II", &Theme::shimmer, "Independent second shimmer pitch interval." },
    { "voice2", "VOICE II LEVEL", &Theme::shimmer, "Level of the second shimmer voice." },
    { "diffusion", "DIFFUSION", &Theme::shimmer, "All-pass diffusion softens shimmer transients." },

    { "highpass", "LOW CUT", &Theme::blue, "Remove subsonic and low-frequency energy." },
    { "lowpass", "HIGH CUT", &Theme::blue, "Soften high-frequency content." },
    { "lowDb", "LOW EQ", &Theme::blue, "Gain below 220 Hz." },
    { "midDb", "MID EQ", &Theme::blue, "Gain from 220 Hz to 3.5 kHz." },
    { "highDb", "HIGH EQ", &Theme::blue, "Gain above 3.5 kHz." },
    { "compression", "COMP MIX", &Theme::blue, "Blend linked stereo compression with the uncompressed signal." },
    { "threshold", "THRESHOLD", &Theme::blue, "Level where compression begins." },
    { "ratio", "RATIO", &Theme::blue, "Amount of compression above threshold." },
    { "compAttack", "ATTACK", &Theme::blue, "Compressor detector attack time." },
    { "compRelease", "RELEASE", &Theme::blue, "Compressor detector release time." },

    { "fxWidth", "WIDTH", &Theme::fx, "Stereo width of the combined wet return. 1.0 preserves its stereo image." },
    { "fxDrive", "DRIVE", &Theme::fx, "Soft saturation of the wet return." },
    { "fxTremolo", "TREMOLO", &Theme::fx, "Depth of tempo-synced wet return tremolo." },
    { "fxTremoloRate", "RATE", &Theme::fx, "Tremolo cycles per beat." },
};

// The layers' shared sends that no other page lists.
const DialRow sharedSendDials[] {
    { "grainSend", "SHARED SEND", &Theme::fx, "Post-fader send to the combined effects." },
    { "padSend", "SHARED SEND", &Theme::blue, "Pad send to the combined delay, shimmer and reverb." },
    { "textureSend", "SHARED SEND", &Theme::fx, "Post-fader send to the combined effects." },
    { "inputSend", "SHARED SEND", &Theme::fx, "Post-fader send to the combined effects." },
    { "bassSend", "SHARED SEND", &Theme::fx, "Post-fader send to the combined effects." },
};

// Each dial takes the colour of the layer it acts on where there is one, such as blue for the pad
// glide and coral for the Asterism response. buildParameterControls adds these after the layer
// menu.
const DialRow evolveDials[] {
    { "harmonySpread", "TRANSITION / BEATS", &Theme::evolve,
      "Spread a chord change across layers: bass and drums first, then Asterism, grains, pad and atmosphere. Zero changes together." },
    { "harmonyTension", "TENSION", &Theme::mod,
      "Introduce in-scale sevenths, ninths and suspended colour as each movement cycle develops. Grain/Pad Movement must be raised." },
    { "harmonyRelease", "RESOLUTION", &Theme::mint,
      "Chance of returning to a root and triad at each resolution boundary. 100% always resolves; 0% carries tension forward." },
    { "harmonyGlide", "PAD GLIDE / ms", &Theme::blue,
      "Manual pad pitch glide. Zero disables glide; attack, release and voice leading remain active." },
    { "evolveGrains", "GRAIN MOVEMENT", &Theme::mint, "Move from the chord root toward fifths, thirds and upper chord tones." },
    { "evolvePad", "PAD MOVEMENT", &Theme::blue, "Add swells and alternate voicings to the pad." },
    { "evolveResponse", "ASTERISM RESPONSE", &Theme::coral, "Let collision pitches steer notes and impact strength steer swells." },
};

// Two rows share the label STEPS; only the ids keep the Euclidean cycle length apart from the
// number of chord steps.
const DialRow sequenceDials[] {
    { "euclidSteps", "STEPS", &Theme::phrase, "Length of the repeating Euclidean cycle. Choose EUCLIDEAN in Pulse above." },
    { "euclidHits", "HITS", &Theme::phrase,
      "Evenly spaced gate windows. The first allowed bounce plays immediately; other bounces rest. Zero hits is silent. Hits above Steps fill the cycle." },
    { "euclidRotate", "ROTATE", &Theme::phrase, "Move the rhythm around its cycle. Rotation wraps at the cycle length." },
    { "phraseLength", "STEPS", &Theme::phrase, "Number of active chord steps." },
};

// Shared by the four drum lanes, so the text must hold for the kick as well as the toms.
constexpr const char* drumTuneTooltip = "Semitones above or below this drum's chord-tuned pitch. New hits use the tuning.";
constexpr const char* drumRingTooltip = "Multiply this voice's decay: 0.25 is tight, 1 is original, 2 rings longer.";

// The listed page choices and switches, built after the library search field.
const std::pair<const char*, const char*> listedChoices[] {
    { "root", "KEY" }, { "scale", "SCALE" }, { "progression", "CHORD JOURNEY" },
    { "envelope", "ENVELOPE" }, { "roamMode", "DIRECTION" },
    { "instrument", "VOICE" }, { "shape", "GEOMETRY" }, { "rhythm", "PULSE" }, { "euclidClock", "STEP LENGTH" },
    { "padType", "PAD VOICE" }, { "bassMode", "BASS MODE" }, { "bassVoice", "BASS VOICE" },
    { "textureType", "TEXTURE A" }, { "evolveTextureRateA", "EVOLUTION CLOCK A" },
    { "textureTypeB", "TEXTURE B" }, { "evolveTextureRateB", "EVOLUTION CLOCK B" },
    { "drumKit", "DRUM KIT" },
    { "evolveRate", "GRAIN CLOCK" }, { "evolveGrainWalls", "GRAIN WALLS" },
    { "evolvePadRate", "PAD CLOCK" }, { "evolvePadWalls", "PAD WALLS" },
    { "evolveBassRate", "BASS CLOCK" }, { "evolveBassWalls", "BASS WALLS" },
};

// Every id here also appears in switchGroups, which gives the switch its colour. Add a new switch
// to both tables; one left out of the groups keeps the look it was constructed with.
const std::pair<const char*, const char*> listedSwitches[] {
    { "grainOn", "ENABLED" }, { "drone", "DRONE" }, { "freeze", "FREEZE" }, { "roamOn", "TRAVEL ON" },
    { "motionOn", "MOTION ON" }, { "orbOn", "ENABLED" }, { "orbAdsr", "ADSR ON" }, { "padOn", "PAD ON" },
    { "textureOn", "ATMOSPHERE ON" }, { "textureBOn", "LAYER B ON" }, { "drumsOn", "DRUMS ON" },
    { "tapeOn", "TAPE ON" }, { "bit8", "8 BIT" }, { "dual", "DUAL VOICE" }, { "evolveOn", "EVOLUTION ON" },
    { "evolveAnswer", "PAD ANSWER" }, { "customPhrase", "CUSTOM PHRASE" }, { "bassPattern", "BASS PATTERN" },
};

// Colour groups, in the order they are applied.
struct ColourGroup
{
    // Read through the pointer when styleControls runs, as with the dial rows.
    const juce::Colour* colour;
    // An initializer_list does not own its elements. The arrays behind these lists live as long as
    // the static tables do, so a group assembled in a function and copied out would point at dead
    // storage.
    std::initializer_list<const char*> ids;
};

// The id "source" has a control only in the application build, so styleControls looks these ids up
// and skips those it does not find. No id is listed twice, which means the order of the groups
// does not change the result.
const ColourGroup choiceGroups[] {
    { &Theme::phrase, { "root", "scale", "progression" } },
    { &Theme::coral, { "instrument", "shape", "rhythm", "euclidClock" } },
    { &Theme::mint, { "source", "envelope" } },
    { &Theme::layerB, { "roamMode" } },
    { &Theme::blue, { "padType", "evolvePadRate", "evolvePadWalls" } },
    { &Theme::mint, { "evolveRate", "evolveGrainWalls" } },
    { &Theme::bass, { "bassMode", "bassVoice", "evolveBassRate", "evolveBassWalls" } },
    { &Theme::atmosphere, { "textureType", "evolveTextureRateA" } },
    { &Theme::layerB, { "textureTypeB", "evolveTextureRateB" } },
    { &Theme::drums, { "drumKit" } },
};

// Stricter than the choice groups: styleControls fetches these with at(), so an id without a built
// switch throws. Take a switch out of listedSwitches and its id has to go from here too.
const ColourGroup switchGroups[] {
    { &Theme::phrase, { "customPhrase" } },
    { &Theme::bass, { "bassPattern" } },
    { &Theme::coral, { "orbOn" } },
    { &Theme::mod, { "orbAdsr" } },
    { &Theme::mint, { "grainOn", "drone", "freeze" } },
    { &Theme::layerB, { "roamOn", "motionOn", "textureBOn" } },
    { &Theme::tape, { "tapeOn", "bit8" } },
    { &Theme::shimmer, { "dual" } },
    { &Theme::blue, { "padOn", "evolveAnswer" } },
    { &Theme::atmosphere, { "textureOn" } },
    { &Theme::drums, { "drumsOn" } },
    { &Theme::evolve, { "evolveOn" } },
};

// The order is the field index that buildPhraseGrid passes to indexedId. The first three fields
// get the phrase colour and the last three the bass colour, so moving a name would mislabel a
// cell.
const char* const phraseFieldNames[6] { "Chord", "Duration", "Inversion", "Bass role", "Bass pulse", "Bass interval" };

// LFO 4..6 and routes 3..5 repeat the colours of 1..3.
juce::Colour familyColour (int index) { return Theme::lfoColours[(size_t) (index % 3)]; }

// Gives a box its group colour without filling it: background and arrow are the same for every
// group, and the colour shows in the outline.
void comboAccent (juce::ComboBox& box, juce::Colour colour)
{
    box.setColour (juce::ComboBox::backgroundColourId, Theme::panel);
    // The resting outline lies 55% of the way from the neutral line colour to the accent; the
    // focused outline takes the full accent, so focus stays visible.
    box.setColour (juce::ComboBox::outlineColourId, Theme::line.interpolatedWith (colour, 0.55f));
    box.setColour (juce::ComboBox::focusedOutlineColourId, colour);
    box.setColour (juce::ComboBox::arrowColourId, Theme::muted);
}

// The crossfade and morph sliders read as a percentage towards B: 0.35 shows "35% B".
void percentTowardsB (juce::Slider& slider)
{
    // Rounds before the cast because a cast cuts off the fraction: 0.29 * 100 comes out just under
    // 29 in floating point and would read as 28.
    slider.textFromValueFunction = [] (double value) { return juce::String ((int) std::round (value * 100.0)) + "% B"; };
    // Reads the leading number and ignores what follows, so both "35% B" and "35" give 0.35. Text
    // without a number gives 0, which is fully A.
    slider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() / 100.0; };
    // Assigning the functions does not redraw the text box, so without this call it would show the
    // old format until the value next changed.
    slider.updateText();
}
}

// Builds a dial bound to the parameter, adds it to the surface and files it by id. A second call
// with the same id would destroy the first dial, so an id may be added once.
void OrvelSurface::addDial (const char* id, const juce::String& label, const juce::String& tooltip, juce::Colour colour)
{
    auto dial = std::make_unique<Dial> (processor, id, label, tooltip, colour);
    // Has to come before the move, which leaves the local pointer empty. The component itself
    // stays at the same address when its ownership passes to the map.
    addHidden (*dial);
    dials[id] = std::move (dial);
}

// Works like addDial but files into choices, a separate map. Code that wants to style the box
// afterwards finds it there under the same id.
void OrvelSurface::addChoice (const char* id, const juce::String& label)
{
    auto choice = std::make_unique<Choice> (processor, id, label);
    addHidden (*choice);
    choices[id] = std::move (choice);
}

// The switches counterpart of addDial. styleControls relies on these entries, so the switches
// named in switchGroups must be added before it runs.
void OrvelSurface::addSwitch (const char* id, const juce::String& text)
{
    auto button = std::make_unique<Switch> (processor, id, text);
    addHidden (*button);
    switches[id] = std::move (button);
}

// Builds the two layer edit buttons and the crossfade. The buttons get their click handlers in
// buildCommands, where they only pick the layer being edited and change no parameter.
void OrvelSurface::buildAtmosphereControls()
{
    atmosphereEditA.setButtonText ("EDIT A");
    atmosphereEditB.setButtonText ("EDIT B");
    Theme::buttonAccent (atmosphereEditA, Theme::atmosphere, true);
    Theme::buttonAccent (atmosphereEditB, Theme::layerB, true);
    addHidden (atmosphereEditA);
    addHidden (atmosphereEditB);

    textureBlendSlider.setName ("Atmosphere A/B crossfade");
    textureBlendSlider.setTooltip ("Enable Layer B to blend the two textures. Both feed the Atmosphere mixer strip.");
    textureBlendSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    textureBlendSlider.setColour (juce::Slider::trackColourId, Theme::atmosphere.withAlpha (0.6f));
    textureBlendSlider.setColour (juce::Slider::thumbColourId, Theme::layerB);
    // The false leaves the text box editable, so typed values pass through the parser that
    // percentTowardsB installs.
    textureBlendSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 24);
    // The attachment takes range and value from the parameter and passes user changes back to it.
    // The null argument means no undo manager is handed to it.
    textureBlendAttachment = std::make_unique<juce::SliderParameterAttachment> (boundParameter (processor, "textureBlend"),
                                                                                textureBlendSlider, nullptr);
    // Must follow the attachment, whose constructor installs the parameter's own text functions on
    // the slider. In the other order the percentage format would be overwritten.
    percentTowardsB (textureBlendSlider);
    addHidden (textureBlendSlider);
}

// Fills the grid of four lanes by sixteen steps, 64 switches in all. They are kept by lane and
// step in drumStepSwitches and not in switches, so lookups by id do not find them.
void OrvelSurface::buildDrumStepGrid()
{
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 16; ++step)
        {
            const auto* id = OrvelProcessor::drumStepId (lane, step);
            // Steps count from 0 in ids and indices but from 1 on the button: step 0 reads "1" and
            // step 15 reads "16".
            auto cell = std::make_unique<Switch> (processor, id, juce::String (step + 1));
            // The visible text is only a number that repeats in every lane. The title carries the
            // parameter's name, which lets assistive technology tell the cells apart.
            cell->setTitle (boundParameter (processor, id).getName (128));
            Theme::buttonAccent (*cell, Theme::drumVoices[(size_t) lane], true);
            cell->setTooltip ("Punch this hit in or out. Editing selects Step Mode; Tempo, Swing and Phrase Plan still apply.");
            addHidden (*cell);
            // The move comes last because the lines above still use the local pointer.
            // buildCommands later binds a reference to the switch, so a cell must not be replaced
            // after that.
            drumStepSwitches[(size_t) lane][(size_t) step] = std::move (cell);
        }

    Theme::buttonAccent (clearGridButton, Theme::drums, false);
    clearGridButton.setButtonText ("CLEAR GRID");
    addHidden (clearGridButton);
}

// Creates the dials first and then the families whose ids follow a rule. Wherever a control is
// adjusted through its map, the matching add call has to come earlier, since operator[] on a
// missing id inserts an empty pointer.
void OrvelSurface::buildParameterControls()
{
    for (auto& row : pageDials)
        addDial (row.id, row.label, row.tooltip, *row.colour);

    addChoice ("harmonyCycle", "RESOLVE EVERY");
    addSwitch ("harmonyVoiceLead", "VOICE LEADING");
    switches["harmonyVoiceLead"]->setTooltip ("Keep each pad chord voice in the nearest octave to its previous note.");
    // harmonyFollowIds and harmonyLayerNames are read with the same index, so both must list the
    // seven layers in the same order.
    for (int layer = 0; layer < 7; ++layer)
    {
        const auto* id = OrvelProcessor::harmonyFollowIds[layer];
        addChoice (id, OrvelProcessor::harmonyLayerNames[layer]);
        // Valid only after addChoice has filed the control. These boxes are coloured here because
        // choiceGroups does not list them.
        auto& box = choices[id]->box;
        comboAccent (box, Theme::evolve);
        box.setTooltip ("CHORD follows transitions. OWN CLOCK waits for this layer's grid. TONIC anchors the key root. "
                        "HOLD retains the current chord. Evolution must be on; MIDI bass keeps its played notes.");
    }

    for (auto& row : sharedSendDials)
        addDial (row.id, row.label, row.tooltip, *row.colour);

    // Labels, tooltips and Theme::sendColours share one index: 0 is delay, 1 is shimmer and 2 is
    // reverb. The ids of each layer in layerSendIds have to follow that order, or a dial would
    // carry the wrong label.
    static const char* const sendLabels[3] { "DELAY", "SHIMMER", "REVERB" };
    static const char* const sendTooltips[3] { "Post-fader send to delay only.", "Post-fader send to shimmer only.",
                                               "Post-fader send to reverb only." };
    for (auto& layer : OrvelProcessor::layerSendIds)
        for (size_t send = 0; send < 3; ++send)
            addDial (layer[send], sendLabels[send], sendTooltips[send], Theme::sendColours[send]);

    // The names cross over: a high-pass filter removes lows, so the filterHighIds dials read LOW
    // CUT and the filterLowIds dials read HIGH CUT.
    for (auto* id : OrvelProcessor::filterHighIds)
        addDial (id, "LOW CUT", "Source high-pass cutoff. Zero bypasses the filter.", Theme::blue);
    for (auto* id : OrvelProcessor::filterLowIds)
        addDial (id, "HIGH CUT", "Source low-pass cutoff. 20 kHz bypasses the filter.", Theme::blue);

    // This menu is bound to no parameter. It selects which layer is shown, and buildCommands makes
    // a change run layout, so the choice is not recorded as a sound edit.
    layerChoice.setName ("Layer for filters and effect sends");
    // Item ids start at 1 because a JUCE combo box uses 0 for "nothing selected". Asterism becomes
    // 1 and FX Return becomes 8.
    int item = 1;
    for (auto* name : { "Asterism", "Pad", "Drums", "Grains", "Bass", "Atmosphere", "Input", "FX Return" })
        layerChoice.addItem (name, item++);
    // Selects Asterism silently, so that setting the first choice cannot set off a layout in the
    // middle of construction.
    layerChoice.setSelectedId (1, juce::dontSendNotification);
    addHidden (layerChoice);

    for (auto& row : evolveDials)
        addDial (row.id, row.label, row.tooltip, *row.colour);

    // The id order within an LFO is rate, wave, destination, depth. The depth dial therefore uses
    // index 3 although it is created second.
    for (int lfo = 0; lfo < 6; ++lfo)
    {
        // Colours repeat after three: index 4, the fifth LFO, gives 4 % 3 = 1 and shares the
        // colour of the second.
        const auto colour = familyColour (lfo);
        const auto* ids = OrvelProcessor::lfoIds[lfo];
        addDial (ids[0], "RATE Hz", "Cycles per second.", colour);
        addDial (ids[3], "DEPTH", "Bipolar modulation depth. Negative values invert the LFO.", colour);
        addChoice (ids[1], "WAVE");
        comboAccent (choices[ids[1]]->box, colour);
        addChoice (ids[2], "DESTINATION");
        comboAccent (choices[ids[2]]->box, colour);
    }
    // The second part of each LFO's controls. Their ids come from indexedId with a fixed last
    // argument of 0, not from the lfoIds table used above.
    for (int lfo = 0; lfo < 6; ++lfo)
    {
        const auto* phase = OrvelProcessor::indexedId ("lfoPhase", lfo, 0);
        addDial (phase, "PHASE / DEGREES", "Offset the wave to make complementary or staggered modulation.", familyColour (lfo));
        dials[phase]->makeHorizontal (64, 30);
        // The clock box gets no accent here and is not in choiceGroups, so it keeps the colours it
        // was constructed with, unlike the wave and destination boxes.
        addChoice (OrvelProcessor::indexedId ("lfoClock", lfo, 0), "CLOCK / SYNC");
        addSwitch (OrvelProcessor::indexedId ("lfoRestart", lfo, 0), "RESTART ON PLAY");
    }

    // Lanes follow the order of the drum level dials: lane 0 has the colour of KICK and lane 3
    // that of HIGH TOM. The step grid uses the same order.
    for (int lane = 0; lane < 4; ++lane)
    {
        const auto colour = Theme::drumVoices[(size_t) lane];
        addDial (OrvelProcessor::drumTuneIds[lane], "TUNE / ST", drumTuneTooltip, colour);
        addDial (OrvelProcessor::drumRingIds[lane], "DECAY / x", drumRingTooltip, colour);
    }
    // The parameter that buildCommands sets to 1 when a user edits a grid step, so this switch
    // also moves without being clicked.
    addSwitch ("drumSequencer", "USE STEPS");

    for (auto& row : sequenceDials)
        addDial (row.id, row.label, row.tooltip, *row.colour);

    // The field numbers of a route are 0 for the source, 1 for the destination, 2 for the depth
    // and 3 for the on switch. They are part of the parameter lookup, so renumbering them would
    // bind controls to other parameters.
    for (int route = 0; route < 6; ++route)
    {
        // Uses the same cycle of three as the LFOs, so the fourth route looks like the first.
        const auto colour = familyColour (route);
        const auto* depth = OrvelProcessor::indexedId ("response", route, 2);
        addDial (depth, "DEPTH / - INVERTS", "Signed amount. Routes add together; destinations stay in their safe range.", colour);
        dials[depth]->makeHorizontal (64, 30);
        addSwitch (OrvelProcessor::indexedId ("response", route, 3), "ON");
        const auto* source = OrvelProcessor::indexedId ("response", route, 0);
        addChoice (source, "RESPONSE SOURCE");
        comboAccent (choices[source]->box, colour);
        const auto* destination = OrvelProcessor::indexedId ("response", route, 1);
        addChoice (destination, "DESTINATION");
        comboAccent (choices[destination]->box, colour);
    }
}

// Builds 48 boxes, six fields for each of eight chord steps, plus one queue button per step. It
// appends to phraseAttachments, so it may run only once for a surface.
void OrvelSurface::buildPhraseGrid()
{
    for (int step = 0; step < 8; ++step)
    {
        for (int field = 0; field < 6; ++field)
        {
            // These are plain combo boxes owned by the surface and not Choice objects, which is
            // why their names, items and attachments are all set up here.
            auto& cell = phraseCells[(size_t) step][(size_t) field];
            auto& parameter = boundParameter (processor, OrvelProcessor::indexedId ("phrase", step, field));
            comboAccent (cell, field < 3 ? Theme::phrase : Theme::bass);
            // Gives each box a name of its own, such as "Inversion 3" for field 2 of step 2.
            cell.setName (juce::String (phraseFieldNames[field]) + " " + juce::String (step + 1));
            // Takes the entries from the parameter itself, so the box offers exactly the
            // parameter's values in the parameter's order.
            const auto names = parameter.getAllValueStrings();
            for (int i = 0; i < names.size(); ++i)
                cell.addItem (names[i], i + 1);
            addHidden (cell);
            // Create this only after the items are in: the attachment derives the selected entry
            // from the number of items, and an empty box could not show the current value. It
            // refers to the cell, so it must be destroyed before the cell.
            phraseAttachments.push_back (std::make_unique<juce::ComboBoxParameterAttachment> (parameter, cell, nullptr));
        }

        auto& queue = queueButtons[(size_t) step];
        // Numbered from 1 for the user; the click handler set in buildCommands stores the index
        // from 0.
        queue.setButtonText ("Queue " + juce::String (step + 1));
        Theme::buttonAccent (queue, Theme::phrase, false);
        addHidden (queue);
    }
}

// Builds the controls that need nothing beyond an id and a label. Colours come later from
// styleControls, which expects the listed switches to exist.
void OrvelSurface::buildListedChoicesAndSwitches()
{
    for (auto& [id, label] : listedChoices)
        addChoice (id, label);
    // Only the application build gets the source menu. Code that looks up choices["source"] in the
    // other build would insert an empty entry, so it has to use find first.
    if constexpr (OrvelProcessor::isApplicationBuild)
        addChoice ("source", "SOURCE");
    for (auto& [id, text] : listedSwitches)
        addSwitch (id, text);
}

// Sets up the morph slider's binding and text; its track and thumb colours are added in
// styleControls.
void OrvelSurface::buildSceneMorphSlider()
{
    sceneMorphSlider.setName ("Scene morph A to B");
    sceneMorphSlider.setTooltip ("Enable Morph and slide from Scene A at 0% to Scene B at 100%.");
    sceneMorphSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    sceneMorphSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 68, 24);
    sceneMorphAttachment = std::make_unique<juce::SliderParameterAttachment> (boundParameter (processor, "sceneMorph"),
                                                                              sceneMorphSlider, nullptr);
    // As with the atmosphere crossfade, this comes after the attachment so that the percentage
    // text replaces the parameter's own.
    percentTowardsB (sceneMorphSlider);
    addHidden (sceneMorphSlider);
}

// The seed needs a raw attachment because JUCE has no ready-made one for text fields. This method
// carries values from the parameter to the field; commitSeed carries them back.
void OrvelSurface::buildSeedEditor()
{
    seedEditor.setName ("Asterism seed");
    // Four digits cap the entry at 9999 and rule out signs and decimals. Empty text, "0" and
    // "0000" still get through, and commitSeed raises them to 1.
    seedEditor.setInputRestrictions (4, "0123456789");
    seedEditor.setColour (juce::TextEditor::backgroundColourId, Theme::bg);
    seedEditor.setColour (juce::TextEditor::textColourId, Theme::text);
    seedEditor.setColour (juce::TextEditor::outlineColourId, Theme::line);
    seedEditor.setFont (Theme::font (14.0f, false));
    addHidden (seedEditor);

    // The field follows the parameter except while the user is typing into it.
    seedAttachment = std::make_unique<juce::ParameterAttachment> (boundParameter (processor, "seed"), [this] (float value)
    {
        // Without this test, automation or a preset change would replace a half-typed number. The
        // true argument counts focus in child components as well.
        if (! seedEditor.hasKeyboardFocus (true))
            seedEditor.setText (juce::String ((int) value), juce::dontSendNotification);
    }, nullptr);
    // A ParameterAttachment does not report the current value when it is constructed. Without this
    // call the field would stay empty until the seed changed.
    seedAttachment->sendInitialUpdate();
}

// Applies colours from tables after the controls have been built. It must run after
// buildListedChoicesAndSwitches, because the switch lookup throws for an id that is not there yet.
void OrvelSurface::styleControls()
{
    for (auto& group : choiceGroups)
        for (auto* id : group.ids)
            if (auto found = choices.find (id); found != choices.end())
                comboAccent (found->second->box, *group.colour);

    // The two bank menus are members of the surface with no entry in choices, so the group table
    // cannot reach them.
    comboAccent (presetBankChoice, Theme::library);
    comboAccent (sourceBankChoice, Theme::mint);

    // at() instead of operator[]: a wrong id in the table stops with an exception here and does
    // not leave an empty switch in the map.
    for (auto& group : switchGroups)
        for (auto* id : group.ids)
            Theme::buttonAccent (*switches.at (id), *group.colour, false);

    // Points to the surface's own buttons, since components cannot be copied into a table.
    struct ButtonAccent { juce::TextButton* button; const juce::Colour* colour; bool primary; };
    // Only recording stems and resampling take the primary accent. The step cells, the clear grid
    // button, the queue buttons and the atmosphere edit buttons are missing because their builders
    // have already styled them.
    const ButtonAccent buttonAccents[] {
        { &phraseDiceButton, &Theme::mod, false }, { &variationButton, &Theme::mod, false },
        { &midiLearnButton, &Theme::mod, false }, { &captureAButton, &Theme::mixer, false },
        { &editSceneAButton, &Theme::mixer, false }, { &captureBButton, &Theme::mod, false },
        { &editSceneBButton, &Theme::mod, false }, { &morphButton, &Theme::fx, false },
        { &recordStemsButton, &Theme::alert, true }, { &exportTakeButton, &Theme::mixer, false },
        { &clearTakeButton, &Theme::alert, false }, { &clearSolosButton, &Theme::mixer, false },
        { &openMixerButton, &Theme::mixer, false }, { &resampleButton, &Theme::alert, true },
        { &recordSourceButton, &Theme::alert, false }, { &zoomInButton, &Theme::mint, false },
        { &zoomOutButton, &Theme::mint, false }, { &importAudioButton, &Theme::mint, false },
        { &waveformsButton, &Theme::mint, false }, { &userBankButton, &Theme::mint, false },
        { &saveWavButton, &Theme::mint, false }, { &exportRegionButton, &Theme::mint, false },
        { &replaySeedButton, &Theme::coral, false }, { &newSeedButton, &Theme::coral, false },
        { &saveProjectButton, &Theme::library, false }, { &openProjectButton, &Theme::library, false },
        { &helpButton, &Theme::library, false }, { &saveUserPresetButton, &Theme::library, false },
        { &browseUserPresetsButton, &Theme::library, false }, { &presetNameButton, &Theme::library, false },
    };
    for (auto& accent : buttonAccents)
        Theme::buttonAccent (*accent.button, *accent.colour, accent.primary);

    // The track takes the colour of the morph button, and the thumb that of the scene B buttons,
    // the end at 100%.
    sceneMorphSlider.setColour (juce::Slider::trackColourId, Theme::fx.withAlpha (0.7f));
    sceneMorphSlider.setColour (juce::Slider::thumbColourId, Theme::mod);
    // Adds the focus colour to the field colours set in buildSeedEditor, matching the two seed
    // buttons.
    seedEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::coral);
}
