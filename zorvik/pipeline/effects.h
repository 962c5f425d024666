// The effects: one row per switch of the frame pipeline that the user turns on and off. Everything
// that lists the effects reads this table: the main window's check boxes and pages, the lines of
// settings.txt (through the row's key), zorvik-render's options, the cross-check's flags, the
// processing predicate and the filter steps of ProcessFrame, which run in the rows' order.
// A new effect is one row here, its filter step (effect_steps.cpp) and its kernel file; the row
// names what else it takes: a field and a setter of the switches, a check box of the main dialog,
// a line of settings.txt.
#pragma once

#include <bitset>
#include <cstddef>
#include <span>
#include <string_view>

#include "zorvik/pipeline/filter_switches.h"

namespace zorvik {

class CFilterStepFrame;

// The rows, in the order ProcessFrame runs their filter steps.
enum class EffectId {
    kFaceTracking,  // the tracker runs before every step, on the unfiltered picture
    kNoiseFilter,
    kEdgeDetection,
    kSolarize,
    kInverse,
    kDebugSwitch2,      // the tracker's four rectangles
    kShowFaceLocation,  // the slow face rectangle, drawn over the debug ones
    kDebugSwitch1,      // the noise filter's motion view and the tracker's thumbnails
    kDebugSwitch3,      // nothing in the pipeline
};
inline constexpr size_t kEffectCount = 9;

// The page whose check boxes hold a debug row's: on every page while the debug controls are on.
inline constexpr int kDebugControlsPage = 0;

struct EffectDescriptor {
    EffectId id;
    // The switch: its field and the device I/O's setter that the main window calls.
    FilterSwitches::Relaxed<bool> FilterSwitches::*field;
    void (*setSwitch)(bool on);
    bool decidesProcessing = false;  // while on, the program asks the driver for frames
    // The key of its settings.txt line (empty for none), and whether the file keeps it on from
    // one run to the next (false: it is written as off).
    std::string_view settingsKey;
    bool remembered = false;
    // Its filter step (null for none); rows that share one run it once, at the first of them that
    // is on. A step that needs tracking runs only while face tracking is on; on its page, its
    // check box is usable only then (a debug row's always is).
    void (*step)(CFilterStepFrame& frame) = nullptr;
    bool needsTracking = false;
    // Its check box on the main dialog, and the page command that shows it.
    int checkBoxId;
    int page;
    std::string_view renderOption;  // zorvik-render's switch
};

// Every row, in EffectId order.
std::span<const EffectDescriptor> Effects();
const EffectDescriptor& Effect(EffectId id);
// The row of a check box or of a zorvik-render option; null for none.
const EffectDescriptor* FindEffectByCheckBox(int controlId);
const EffectDescriptor* FindEffectByRenderOption(std::string_view option);

// The switches of every row, read once: what one frame is processed with.
class CEffectSwitches {
public:
    CEffectSwitches() = default;
    explicit CEffectSwitches(const FilterSwitches& switches);

    bool IsOn(EffectId id) const { return m_on[static_cast<size_t>(id)]; }
    void Set(EffectId id, bool on) { m_on[static_cast<size_t>(id)] = on; }
    bool operator==(const CEffectSwitches&) const = default;

    // Stores every row's switch into `switches`.
    void ApplyTo(FilterSwitches& switches) const;
    // Whether a row that decides the processing is on.
    bool AnyDecidesProcessing() const;

private:
    std::bitset<kEffectCount> m_on;
};

}  // namespace zorvik
