// Review gallery: orvel_gallery renders every registered view to a PNG file.
//
// Adding a view is one registration, in any .cpp file under tools/gallery/:
//
//     GALLERY_VIEW ("tape-deck", GallerySize::natural (640, 220))
//     {
//         return std::make_unique<TapeDeck> (context.processor());
//     }
//
// The body builds a fresh component each time it is rendered; `context` lends the shared
// processor and the look. Views sized GallerySize::editor() are rendered at 1260x800 and at
// 760x600 (files "<name>-1260x800.png" and "<name>-760x600.png"), all others once at their
// natural size ("<name>.png"). Each view is sized, painted onto Theme::bg with InstrumentLook as
// the default look, and written; names are lower case letters, digits and hyphens.
#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

#include "editor/InstrumentLook.h"

class OrvelProcessor;

struct GallerySize
{
    static GallerySize editor() { return { true, 0, 0 }; }
    static GallerySize natural (int width, int height) { return { false, width, height }; }

    bool editorSized = false;
    int width = 0, height = 0;
};

class GalleryContext
{
public:
    explicit GalleryContext (InstrumentLook&);
    ~GalleryContext();

    // One processor for the whole run, built on first use.
    OrvelProcessor& processor();
    // Runs the message loop for a while, so timers and asynchronous updates take effect.
    static void pumpMessages (int milliseconds);

    InstrumentLook& look;
    juce::Rectangle<int> bounds;  // the size being rendered, set before the builder runs

private:
    std::unique_ptr<OrvelProcessor> sharedProcessor;
};

using GalleryBuilder = std::function<std::unique_ptr<juce::Component> (GalleryContext&)>;

int registerGalleryView (const char* name, GallerySize, GalleryBuilder);

#define ORVEL_GALLERY_CONCAT2(a, b) a##b
#define ORVEL_GALLERY_CONCAT(a, b) ORVEL_GALLERY_CONCAT2 (a, b)
#define GALLERY_VIEW(name, size) \
    static std::unique_ptr<juce::Component> ORVEL_GALLERY_CONCAT (galleryBuild_, __LINE__) (GalleryContext&); \
    static const int ORVEL_GALLERY_CONCAT (galleryView_, __LINE__) = \
        registerGalleryView (name, size, ORVEL_GALLERY_CONCAT (galleryBuild_, __LINE__)); \
    static std::unique_ptr<juce::Component> ORVEL_GALLERY_CONCAT (galleryBuild_, __LINE__) ([[maybe_unused]] GalleryContext& context)
