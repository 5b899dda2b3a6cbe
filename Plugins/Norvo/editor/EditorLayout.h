#pragma once
// The editor of one instance: how it is made (graphics maker and layout function) and the
// pieces of its layout. Built anew on every opening, on the main thread.

#include <functional>
#include <memory>

#include "IGraphics.h"

class EditorFeedback;
class Norvo;

/** What the editor takes from the platform. */
struct EditorPlatform
{
  using GraphicsMaker = std::function<iplug::igraphics::IGraphics*(iplug::IEditorDelegate& dlg, int width, int height,
                                                                    int fps, float scale)>;
  /** Opens a file with the desktop's viewer; false when it was not started. */
  using DocumentOpener = std::function<bool(const char* path)>;

  GraphicsMaker makeGraphics;
  DocumentOpener openDocument;

  /** The X11 window back end and the desktop's document opener. */
  static EditorPlatform Linux();
};

namespace NorvoEditor
{
constexpr int kFPS = 60;
constexpr const char* kUserManualFile = "Norvo Manual.pdf";

/** Gives plug its graphics maker and layout function. The graphics context is always made at
 *  the editor's own logical size and the stored scale, never from the delegate's last size. */
void Install(Norvo& plug, const EditorPlatform& platform);

/** The logical editor height for the keyboard strip shown or hidden. */
int EditorHeight(bool showKeyboard);

/** Runs every section in order; the message box comes last so that it covers them all. */
void LayoutEditor(Norvo& plug, iplug::igraphics::IGraphics& g, const EditorPlatform& platform);

/** Background, fonts, frames, top bar, read-out box, menus and the window size; sets
 *  mFirstPatchControlIdx. */
void LayoutTopSection(Norvo& plug, iplug::igraphics::IGraphics& g, const EditorPlatform& platform);

/** The sound sections, in the order the layout runs them; each attaches after the one before. */
/** The operator tab strip with the four operator pages and the operator-link switch. */
void LayoutOperatorSection(Norvo& plug, iplug::igraphics::IGraphics& g);
/** The algorithm selector, feedback and FM amount, the filter, and the two modulation-envelope pages. */
void LayoutAlgorithmSection(Norvo& plug, iplug::igraphics::IGraphics& g);
/** The two LFO pages and the modulation matrix's two pages of four slots. */
void LayoutModulationSection(Norvo& plug, iplug::igraphics::IGraphics& g);
/** Shows LFO lfo's (0 or 1) tempo-synced rate knob while its sync parameter is on, else its free
 *  rate knob; the other is hidden. */
void ApplyLfoRateRule(Norvo& plug, iplug::igraphics::IGraphics& g, int lfo);
/** With the LFO strip on its first tab: LFO 1's rate knobs by the rule, both of LFO 2's hidden. */
void ShowFirstLfoPageRateKnobs(Norvo& plug, iplug::igraphics::IGraphics& g);
/** The waveform panel, chorus, distortion, delay and reverb. */
void LayoutEffectsSection(Norvo& plug, iplug::igraphics::IGraphics& g);
/** Shows the delay time knob that "Delay Sync" asks for and hides the other; nothing without an editor. */
void ApplyDelayTimeRule(Norvo& plug);
/** Back to the delay tab with the delay time rule applied (the bulk refresh); nothing without an editor. */
void SelectDelayTab(Norvo& plug);
/** The keyboard strip, and what the layout does once every control is attached. */
void LayoutKeyboardStrip(Norvo& plug, iplug::igraphics::IGraphics& g);

/** The six envelope menus (EditorEnvelopeMenus.cpp): makes the twelve menus of this opening with
 *  their handler (the earlier ones are freed) and fills the four operator menus. */
void MakeEnvelopeMenus(Norvo& plug, iplug::igraphics::IGraphics& g);
/** Fills the menus of the two modulation envelopes (at the end of their section). */
void FillModEnvelopeMenus(Norvo& plug);
/** A new, unattached cog that opens envelope e's menu; the section adds it to its page. Null
 *  for e outside 0..5. */
iplug::igraphics::IControl* MakeEnvelopeCog(Norvo& plug, iplug::igraphics::IGraphics& g, int envelope);
/** Refits envelope e's editor (found by its tag) to its envelope after a replacement: Update,
 *  then a double click just inside the graph's top-left corner. Nothing when it is missing. */
void RefitEnvelopeEditor(iplug::igraphics::IGraphics& g, int envelope);

/** The hidden message box, on top of everything attached before it. */
void AttachMessageBox(Norvo& plug, iplug::igraphics::IGraphics& g);

/** Makes mMainMenu and mUISizeMenu (the earlier ones are freed) and checks the stored size. */
void MakeMainMenus(Norvo& plug, iplug::igraphics::IGraphics& g, const EditorPlatform& platform);

/** The size item (0 = "80%" ... 7 = "200%") shown checked for a stored scale: an exact match,
 *  else "100%". */
int UISizeItemForScale(float scale);
/** The scale of size item i. */
float UISizeScale(int item);

/** The main menu's function: acts on the chosen item of menu (the main or the size menu). */
void HandleMainMenu(Norvo& plug, iplug::igraphics::IGraphics& g, iplug::igraphics::IPopupMenu* menu,
                    const EditorPlatform& platform);

/** Opens the user manual in the settings folder, or says in the message box where it was looked for. */
void OpenUserManual(Norvo& plug, const EditorPlatform& platform);

/** The editor's side of the plug-in's feedback for plug (EditorRefresh.cpp). */
std::unique_ptr<EditorFeedback> MakeEditorRefresh(Norvo& plug);

/** The mouse-over function of parameter controls: the parameter's name and value in the read-out. */
void ShowParamInDisplay(Norvo& plug, int paramIdx);
} // namespace NorvoEditor
