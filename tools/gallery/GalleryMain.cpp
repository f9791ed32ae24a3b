// orvel_gallery <folder> [name filter ...]   renders the registered views into <folder>
// orvel_gallery --list                       names the registered views
#include "Gallery.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"

namespace
{
struct View { std::string name; GallerySize size; GalleryBuilder build; };

// A function-local static, because views register during static initialisation, whose order across
// source files is not fixed. The list is built by whichever registration comes first.
std::vector<View>& views()
{
    static std::vector<View> list;
    return list;
}

// The name becomes part of a file name. An empty one, capitals, spaces and dots are refused.
bool validName (const std::string& name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (! ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

// Writes the PNG and reads it back, so a file that cannot be opened counts as a failure.
bool render (const View& view, GalleryContext& context, juce::Rectangle<int> bounds, const juce::File& file)
{
    // Set before the build, since a builder may size its component from it.
    context.bounds = bounds;
    auto component = view.build (context);
    if (component == nullptr)
        return false;
    // Covers builders that leave their component without a size.
    component->setBounds (bounds);
    component->setVisible (true);
    // Lets posted work, such as a triggered click, happen before the painting.
    GalleryContext::pumpMessages (20);

    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (Theme::bg);
        component->paintEntireComponent (g, true);
    }
    component.reset();

    // A JUCE file stream opens an existing file at its end, so an old picture has to go first. The
    // block below closes the stream before the file is read back.
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            return false;
    }
    // An unreadable file loads as a null image of size 0 x 0, which fails the comparison.
    const auto check = juce::ImageFileFormat::loadFrom (file);
    return check.getWidth() == bounds.getWidth() && check.getHeight() == bounds.getHeight();
}
}

// The returned count only gives the static constant in GALLERY_VIEW something to be initialised
// with.
int registerGalleryView (const char* name, GallerySize size, GalleryBuilder build)
{
    views().push_back ({ name, size, std::move (build) });
    return (int) views().size();
}

GalleryContext::GalleryContext (InstrumentLook& l) : look (l) {}
GalleryContext::~GalleryContext() = default;

// Built on demand, so a run whose views all bring their own processor never creates this one.
OrvelProcessor& GalleryContext::processor()
{
    if (sharedProcessor == nullptr)
        sharedProcessor = std::make_unique<OrvelProcessor>();
    return *sharedProcessor;
}

void GalleryContext::pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

int main (int argc, char** argv)
{
    std::map<std::string, int> seen;
    // Runs ahead of the argument checks, so even --list fails with 2 on a bad name. The count is
    // read before it is raised: a first use gives 0 and passes, a second gives 1 and is refused.
    for (auto& view : views())
        if (! validName (view.name) || seen[view.name]++ > 0)
        {
            std::fprintf (stderr, "gallery view name \"%s\" is not valid or not unique\n", view.name.c_str());
            return 2;
        }

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: orvel_gallery <output folder> [name filter ...] | --list\n");
        return 2;
    }
    if (std::string (argv[1]) == "--list")
    {
        for (auto& view : views())
            std::printf ("%s\n", view.name.c_str());
        return 0;
    }

    // Listing has returned by now, so it works without starting the framework. Everything below
    // needs it.
    juce::ScopedJuceInitialiser_GUI framework;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    // The nested blocks fix the order of teardown: the context and its processor go first, then
    // the default look is reset, and only then is the look itself destroyed.
    int written = 0, failed = 0;
    {
        InstrumentLook look;
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        {
            GalleryContext context (look);
            for (auto& view : views())
            {
                // Without filters every view is wanted. Otherwise one matching filter is enough,
                // anywhere in the name: "strip" selects both "mixer-strips" and
                // "master-strip-output".
                bool wanted = argc < 3;
                for (int i = 2; i < argc; ++i)
                    wanted = wanted || view.name.find (argv[i]) != std::string::npos;
                if (! wanted)
                    continue;

                std::vector<std::pair<juce::Rectangle<int>, std::string>> sizes;
                if (view.size.editorSized)
                    sizes = { { { 1260, 800 }, "-1260x800" }, { { 760, 600 }, "-760x600" } };
                else
                    sizes = { { { view.size.width, view.size.height }, "" } };

                for (auto& [bounds, suffix] : sizes)
                {
                    const auto file = folder.getChildFile (view.name + suffix + ".png");
                    // A view with an empty size counts as failed without being built. A failure
                    // does not stop the run.
                    const bool ok = ! bounds.isEmpty() && render (view, context, bounds, file);
                    std::printf ("%s %s\n", ok ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8());
                    (ok ? written : failed)++;
                }
            }
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    juce::DeletedAtShutdown::deleteAll();

    if (written + failed == 0)
        std::fprintf (stderr, "no gallery view matched\n");
    // Success needs at least one picture and no failures, so a filter that matches nothing gives
    // 1.
    return failed == 0 && written > 0 ? 0 : 1;
}
