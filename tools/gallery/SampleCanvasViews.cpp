// Gallery views of the sample canvas at its SOUND page sizes: without a sample, with the default
// source playing, zoomed in twice on the read position, and with a narrow region.
#include "Gallery.h"
#include "SurfaceViewStates.h"

#include "surface/SampleCanvas.h"

namespace
{
using CanvasView = ViewWithProcessor<SampleCanvas>;

// A named canvas state; it is combined with each page column to make one view.
struct CanvasState
{
    const char* name;
    // Runs on a new view each time, after the view has its size.
    std::function<void (CanvasView&)> setUp;
};

const CanvasState canvasStates[] {
    { "sample-canvas-no-sample", [] (CanvasView& v) { removeSample (v.processor); showPlayingGrains (v.processor, 0.0f, 1.0f, 0.45f); } },
    { "sample-canvas", [] (CanvasView& v) { showPlayingGrains (v.processor, 0.12f, 0.86f, 0.41f); } },
    { "sample-canvas-zoomed", [] (CanvasView& v)
        {
            // The read position is set before zooming, so both steps run with it at 0.41.
            showPlayingGrains (v.processor, 0.12f, 0.86f, 0.41f);
            v.view.zoom (true);
            v.view.zoom (true);
        } },
    { "sample-canvas-narrow-region", [] (CanvasView& v) { showPlayingGrains (v.processor, 0.482f, 0.5f, 0.49f); } },
};

// Registers the views during static initialisation. canvasStates must stay above this, since
// objects in one source file are initialised in order and the loop reads it.
const int registered = []
{
    for (auto& column : pageColumns)
        for (auto& state : canvasStates)
        {
            // The lambda takes its own copies of setUp and column, as it runs long after this loop
            // has ended.
            const auto setUp = state.setUp;
            // The name joins state and column, as in "sample-canvas-zoomed-" plus the column's
            // editor text, so names differ between columns.
            registerGalleryView ((juce::String (state.name) + "-" + column.editor).toRawUTF8(),
                                 GallerySize::natural (column.width, column.canvasHeight),
                                 [setUp, column] (GalleryContext&) -> std::unique_ptr<juce::Component>
                                 {
                                     auto view = std::make_unique<CanvasView>();
                                     // Sized before setUp, so that zooming acts on a canvas with
                                     // its final width.
                                     view->setSize (column.width, column.canvasHeight);
                                     setUp (*view);
                                     return view;
                                 });
        }
    return 0;
}();
}
