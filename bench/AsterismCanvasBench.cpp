// Interface cost of the collision field at its ASTERISM page size in the 1260 x 800 editor: one
// paint while four particles play with full trails, one with the evolution wall labels, and the
// timer's update, which moves the trails.
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "surface/AsterismCanvas.h"

#include <cmath>

namespace
{
struct FieldScene
{
    explicit FieldScene (bool labels)
    {
        canvas.setSize (552, 556);
        processor.wallAngle = 0.35f;
        for (int t = 0; t < 40; ++t)
            move (t);
        if (labels)
            for (auto [id, value] : { std::pair { "evolveOn", 1.0f }, { "evolveGrainWalls", 2.0f }, { "evolvePadWalls", 5.0f } })
                if (auto* parameter = processor.parameterTable.parameter (id))
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        processor.bounceCount = 1284;
        processor.noteCount = 311;
        processor.asterismVoices = 6;
        processor.lastNote = 66;
    }

    void move (int t)
    {
        for (int i = 0; i < 8; ++i)
        {
            const float phase = 0.06f * (float) t + 0.8f * (float) i;
            processor.particleX[i] = (0.25f + 0.07f * (float) i) * std::cos (phase);
            processor.particleY[i] = (0.25f + 0.07f * (float) i) * std::sin (1.3f * phase);
            processor.particleEnergy[i] = 0.3f;
        }
        canvas.update();
    }

    OrvelProcessor processor;
    AsterismCanvas canvas { processor };
};
}

BENCH_GUI_CASE ("gui paint asterism field 1260x800")
{
    LookScope scope;
    FieldScene scene (false);
    benchPaint (caseName, scene.canvas, fullRepaintTarget);
}

BENCH_GUI_CASE ("gui paint asterism field wall labels 1260x800")
{
    LookScope scope;
    FieldScene scene (true);
    benchPaint (caseName, scene.canvas, fullRepaintTarget);
}

// The surface's 30 Hz tick on the ASTERISM page: every particle's trail takes a point.
BENCH_GUI_CASE ("gui tick asterism field update")
{
    LookScope scope;
    FieldScene scene (false);
    int t = 0;
    benchTimer (caseName, [&] { scene.move (t++); }, idleTickTarget);
}
