/*
 * Runs a piece of interface work repeatedly and prints its median time, with an instruction target
 * beside it when one is given. Paints and timer ticks both become a plain callable that measure
 * runs. Two warm-up calls go directly to it, while the timed ones pass through orvelGuiCostCalls,
 * so the count given to addMeasuredCalls matches the calls made inside that function.
 */
#include "GuiCost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// A cost run counts instructions only inside this function (its --toggle-collect pattern).
__attribute__ ((noinline)) void orvelGuiCostCalls (const std::function<void()>& call)
{
    call();
    // Work after the call keeps it from becoming a tail jump, so this function stays on the stack
    // while the callable runs.
    asm volatile ("" ::: "memory");
}

namespace
{
void measure (const char* caseName, const std::function<void()>& call, int calls, double target)
{
    call();  // warm the glyph and image caches, uncounted
    call();
    std::vector<double> millis;
    for (int i = 0; i < calls; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        orvelGuiCostCalls (call);
        millis.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    addMeasuredCalls (calls);
    // Only the middle element needs its sorted place: index 10 of 20, or 100 of 200.
    std::nth_element (millis.begin(), millis.begin() + (long) millis.size() / 2, millis.end());

    char text[160];
    std::snprintf (text, sizeof (text), "%9.4f ms per call (median of %d)", millis[millis.size() / 2], calls);
    std::string line = text;
    if (target > 0)
        line += "   target " + std::to_string ((long long) target) + " instructions";
    printNote (caseName, line);
}
}

void benchPaint (const char* caseName, juce::Component& component, double targetInstructions)
{
    // Clamped because an image needs at least one pixel each way.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    measure (caseName, [&]
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
    }, 20, targetInstructions);
}

void benchTimer (const char* caseName, juce::Timer& timer, double targetInstructions)
{
    benchTimer (caseName, [&] { timer.timerCallback(); }, targetInstructions);
}

void benchTimer (const char* caseName, const std::function<void()>& tick, double targetInstructions)
{
    measure (caseName, tick, 200, targetInstructions);
}
