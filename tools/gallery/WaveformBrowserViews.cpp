// Gallery views of the user waveform browser at its SOUND page sizes: browsing a folder, a search
// across folders, a rename, the Trash confirmation and an empty folder.
#include "Gallery.h"
#include "SurfaceViewStates.h"

#include "surface/UserWaveformBrowser.h"

namespace
{
// A small bank in a scratch folder that goes with the view.
class BrowserView : public juce::Component
{
public:
    // The bank is written to disk before open() points the browser at it, so the files are already
    // there when the folder is first read.
    BrowserView()
    {
        for (auto* path : { "Glass Drift.wav", "Low Choir.wav", "Tape Hiss Bed.wav", "Warm Dust.wav", "Bowed Metal.wav",
                            "Pads/Dream Pad.wav", "Pads/Dusk Strings.wav", "Field/Rain/Drizzle.wav", "Field/Harbour.wav" })
            write (root.getChildFile (path));
        // write() makes folders only as parents of a file, so the folder without files is created
        // by hand.
        root.getChildFile ("Empty").createDirectory();
        addAndMakeVisible (browser);
        browser.open (root);
    }

    ~BrowserView() override { scratch.deleteRecursively(); }

    void resized() override { browser.setBounds (getLocalBounds()); }

    // Looks only through the rows now loaded, so the right folder must be shown first. A name that
    // matches no row leaves the selection as it was.
    void select (const juce::String& name)
    {
        for (int r = 0; r < browser.getNumRows(); ++r)
            if (browser.rows[(size_t) r].getFileNameWithoutExtension() == name)
                browser.list.selectRow (r);
    }

    void showFolder (const juce::String& relative)
    {
        browser.currentFolder = root.getChildFile (relative);
        browser.reload ({}, 0);
    }

    // The Uuid gives each view its own folder, so one view's destructor cannot delete files
    // another still shows. Declaration order matters below: root is built from scratch, and
    // browser takes a reference to processor, so it must be destroyed before it.
    juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("orvel-gallery-bank-" + juce::Uuid().toString());
    juce::File root = scratch.getChildFile ("Waveforms");
    OrvelProcessor processor;
    UserWaveformBrowser browser { processor };

private:
    static void write (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return;
        // The writer owns the stream only when creation succeeds. Hence the raw pointer is passed
        // first and released afterwards; on failure the unique_ptr still deletes the stream.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
        if (writer != nullptr)
            stream.release();
        juce::AudioBuffer<float> silence (2, 64);
        silence.clear();
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (silence, 0, 64);
    }
};

struct BrowserState
{
    const char* name;
    std::function<void (BrowserView&)> setUp;
};

const BrowserState browserStates[] {
    { "waveform-browser", [] (BrowserView& v) { v.select ("Low Choir"); } },
    { "waveform-browser-search", [] (BrowserView& v)
        {
            // Ignoring case, "dr" occurs in Glass Drift, Pads/Dream Pad and Field/Rain/Drizzle,
            // names at three folder depths. The text is set without a notification, so refresh()
            // is called directly.
            v.browser.searchBox.setText ("dr", false);
            v.browser.refresh ({}, 1);
        } },
    { "waveform-browser-rename", [] (BrowserView& v)
        {
            v.select ("Tape Hiss Bed");
            v.browser.beginEdit (UserWaveformBrowser::Mode::RenameWaveform);
            v.browser.nameEditor.setText ("Tape Hiss Night", false);
        } },
    { "waveform-browser-trash", [] (BrowserView& v)
        {
            // Dusk Strings lies in Pads, so select() would not find it among the rows of the root.
            v.showFolder ("Pads");
            v.select ("Dusk Strings");
            v.browser.beginEdit (UserWaveformBrowser::Mode::TrashWaveform);
        } },
    { "waveform-browser-empty", [] (BrowserView& v) { v.showFolder ("Empty"); } },
};

// The initialiser exists for its side effect: it registers every state at every page column during
// static initialisation.
const int registered = []
{
    for (auto& column : pageColumns)
        for (auto& state : browserStates)
        {
            // The factory runs after these loops have ended, so it captures copies of setUp and
            // column.
            const auto setUp = state.setUp;
            registerGalleryView ((juce::String (state.name) + "-" + column.editor).toRawUTF8(),
                                 GallerySize::natural (column.width, column.canvasHeight),
                                 [setUp, column] (GalleryContext&) -> std::unique_ptr<juce::Component>
                                 {
                                     auto view = std::make_unique<BrowserView>();
                                     // Sized before setUp, so resized() has given the browser its
                                     // bounds when rows are selected or an edit begins.
                                     view->setSize (column.width, column.canvasHeight);
                                     setUp (*view);
                                     return view;
                                 });
        }
    return 0;
}();
}
