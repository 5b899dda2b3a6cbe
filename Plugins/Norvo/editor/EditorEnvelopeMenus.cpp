// The six envelope menus: presets of one envelope and copies between envelopes.

#include "editor/EditorLayout.h"

#include <memory>
#include <string>
#include <vector>

#include "Norvo.h"
#include "_Shared/Controls/ITextActionControl.h"
#include "controls/IVMultistageEnvelopeControl.h"
#include "editor/EditorTags.h"
#include "presets/EnvelopePresetList.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace
{
constexpr const char* kGlyphCog = "\xef\x80\x93"; // U+F013
constexpr int kNumCopyCommands = kMenuSaveEnvelope;
constexpr int kLastEnvelopeMenuTag = static_cast<int>(kMenuLoadEnvelope) + kNumEnvelopes - 1;
constexpr int kNumSingleCopies = 5;
// A preset submenu's file items follow its save item and a separator.
constexpr int kFirstPresetItem = 2;

struct CopyCommand
{
  const char* text;
  Envelope source;
  int numTargets;
  Envelope targets[4]; // in the order their editors are refitted
};

constexpr Envelope A = kEnvelopeOpA, B = kEnvelopeOpB, C = kEnvelopeOpC, D = kEnvelopeOpD, M1 = kEnvelopeMod1,
                   M2 = kEnvelopeMod2;

// Indexed by tag: each envelope's five single copies, then its copies to several envelopes.
constexpr CopyCommand kCopyCommands[kNumCopyCommands] = {
  {"Copy A to Op Env B", A, 1, {B}},
  {"Copy A to Op Env C", A, 1, {C}},
  {"Copy A to Op Env D", A, 1, {D}},
  {"Copy A to Mod Env 1", A, 1, {M1}},
  {"Copy A to Mod Env 2", A, 1, {M2}},
  {"Copy A to all Op Envelopes", A, 3, {B, C, D}},
  {"Copy A to all Mod Envelopes", A, 2, {M1, M2}},
  {"Copy B to Op Env A", B, 1, {A}},
  {"Copy B to Op Env C", B, 1, {C}},
  {"Copy B to Op Env D", B, 1, {D}},
  {"Copy B to Mod Env 1", B, 1, {M1}},
  {"Copy B to Mod Env 2", B, 1, {M2}},
  {"Copy B to all Op Envelopes", B, 3, {A, C, D}},
  {"Copy B to all Mod Envelopes", B, 2, {M1, M2}},
  {"Copy C to Op Env A", C, 1, {A}},
  {"Copy C to Op Env B", C, 1, {B}},
  {"Copy C to Op Env D", C, 1, {D}},
  {"Copy C to Mod Env 1", C, 1, {M1}},
  {"Copy C to Mod Env 2", C, 1, {M2}},
  {"Copy C to all Op Envelopes", C, 3, {A, B, D}},
  {"Copy C to all Mod Envelopes", C, 2, {M1, M2}},
  {"Copy D to Op Env A", D, 1, {A}},
  {"Copy D to Op Env B", D, 1, {B}},
  {"Copy D to Op Env C", D, 1, {C}},
  {"Copy D to Mod Env 1", D, 1, {M1}},
  {"Copy D to Mod Env 2", D, 1, {M2}},
  {"Copy D to all Op Envelopes", D, 3, {A, B, C}},
  {"Copy D to all Mod Envelopes", D, 2, {M1, M2}},
  {"Copy Mod 1 to Op Env A", M1, 1, {A}},
  {"Copy Mod 1 to Op Env B", M1, 1, {B}},
  {"Copy Mod 1 to Op Env C", M1, 1, {C}},
  {"Copy Mod 1 to Op Env D", M1, 1, {D}},
  {"Copy Mod 1 to Mod Env 2", M1, 1, {M2}},
  {"Copy Mod 1 to all Op Envelopes", M1, 4, {A, B, C, D}},
  {"Copy Mod 2 to Op Env A", M2, 1, {A}},
  {"Copy Mod 2 to Op Env B", M2, 1, {B}},
  {"Copy Mod 2 to Op Env C", M2, 1, {C}},
  {"Copy Mod 2 to Op Env D", M2, 1, {D}},
  {"Copy Mod 2 to Mod Env 1", M2, 1, {M1}},
  {"Copy Mod 2 to all Op Envelopes", M2, 4, {A, B, C, D}},
};

/** The first copy tag of envelope e's menu. */
constexpr int FirstCopyTag(int e)
{
  return e < kEnvelopeMod1 ? 7 * e : kMenuCopyMod1ToOpEnvA + 6 * (e - kEnvelopeMod1);
}

/** Copies to several envelopes: both modulation envelopes and the other operators for an operator,
 *  only the operators for a modulation envelope. */
constexpr int NumMultiCopies(int e) { return e < kEnvelopeMod1 ? 2 : 1; }

/** What each "Envelope Presets" submenu listed when it was last filled, item for item, so that a
 *  chosen item loads the file it stood for even when two files give the same text. */
struct EnvelopeMenuState
{
  std::vector<EnvelopePresetList::Entry> listed[kNumEnvelopes];
};

void FillPresetMenus(Norvo& plug, EnvelopeMenuState& state)
{
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    IPopupMenu* pMenu = plug.mEnvelopeMenus[e];
    if (!pMenu)
      continue;
    plug.InitializeEnvelopePresetMenu(pMenu, kMenuSaveEnvelope + e, kMenuLoadEnvelope + e);
    state.listed[e] = plug.mEnvelopePresets.Entries();
  }
}

/** Envelope e's menu: its presets submenu, its single copies and its copies to several envelopes.
 *  The menu already has its function, which the submenu inherits. */
void FillTopMenu(Norvo& plug, int e)
{
  IPopupMenu* pTop = plug.mEnvelopeTopMenus[e];
  IPopupMenu* pPresets = plug.mEnvelopeMenus[e];
  // A filled menu owns its submenu: filling it again would only repeat its items.
  if (!pTop || !pPresets || pTop->NItems() > 0)
    return;
  pTop->AddItem("Envelope Presets", pPresets, -1);
  pTop->AddSeparator();
  const int first = FirstCopyTag(e);
  for (int i = 0; i < kNumSingleCopies; ++i)
    pTop->AddItem(kCopyCommands[first + i].text, first + i);
  pTop->AddSeparator();
  for (int i = kNumSingleCopies; i < kNumSingleCopies + NumMultiCopies(e); ++i)
    pTop->AddItem(kCopyCommands[first + i].text, first + i);
}

void LoadChosenPreset(Norvo& plug, const EnvelopeMenuState& state, const IPopupMenu& menu, int e,
                      const std::string& text)
{
  const int entry = menu.GetChosenItemIdx() - kFirstPresetItem;
  if (&menu == plug.mEnvelopeMenus[e] && entry >= 0 && entry < static_cast<int>(state.listed[e].size()) &&
      state.listed[e][entry].name == text)
  {
    plug.LoadAndActivateEnvelopePresetFile(state.listed[e][entry].path, static_cast<Envelope>(e));
    return;
  }
  // A menu filled some other way: the listed entry of that text.
  plug.LoadAndActivateEnvelopePreset(text.c_str(), static_cast<Envelope>(e));
}

void HandleEnvelopeMenu(Norvo& plug, EnvelopeMenuState& state, IPopupMenu* pMenu)
{
  const IPopupMenu::Item* pItem = pMenu ? pMenu->GetChosenItem() : nullptr;
  if (!pItem)
    return;
  const int tag = pItem->GetTag();
  // Read before a refill deletes the item.
  const std::string text = pItem->GetText();
  if (tag < 0 || tag > kLastEnvelopeMenuTag)
    return;

  if (tag < kNumCopyCommands)
  {
    const CopyCommand& copy = kCopyCommands[tag];
    for (int i = 0; i < copy.numTargets; ++i)
      plug.mGlobalParams->CopyToEnvelopes(copy.source, {copy.targets[i]});
    if (IGraphics* pUI = plug.GetUI())
      for (int i = 0; i < copy.numTargets; ++i)
        NorvoEditor::RefitEnvelopeEditor(*pUI, copy.targets[i]);
  }
  else if (tag < kMenuLoadEnvelope)
  {
    if (plug.SaveEnvelopePreset(static_cast<Envelope>(tag - kMenuSaveEnvelope)))
      FillPresetMenus(plug, state); // every envelope can load the new file
  }
  else
  {
    LoadChosenPreset(plug, state, *pMenu, tag - kMenuLoadEnvelope, text);
  }
}
} // namespace

namespace NorvoEditor
{
void MakeEnvelopeMenus(Norvo& plug, IGraphics&)
{
  plug.ReleaseEnvelopeMenus(); // of an earlier opening

  Norvo* pPlug = &plug;
  auto state = std::make_shared<EnvelopeMenuState>();
  const IPopupMenu::MenuFunc handler = [pPlug, state](IPopupMenu* pMenu) {
    HandleEnvelopeMenu(*pPlug, *state, pMenu);
  };
  for (int e = 0; e < kNumEnvelopes; ++e)
  {
    plug.mEnvelopeTopMenus[e] = new IPopupMenu("", 0, false);
    plug.mEnvelopeMenus[e] = new IPopupMenu("", 0, false);
    // Set before the submenus are added, so that they inherit it.
    plug.mEnvelopeTopMenus[e]->SetFunction(handler);
  }
  FillPresetMenus(plug, *state);
  for (int e = kEnvelopeOpA; e <= kEnvelopeOpD; ++e)
    FillTopMenu(plug, e);
}

void FillModEnvelopeMenus(Norvo& plug)
{
  FillTopMenu(plug, kEnvelopeMod1);
  FillTopMenu(plug, kEnvelopeMod2);
}

IControl* MakeEnvelopeCog(Norvo& plug, IGraphics& g, int envelope)
{
  if (envelope < 0 || envelope >= kNumEnvelopes)
    return nullptr;
  const bool op = envelope < kEnvelopeMod1;
  const IRECT bounds = op ? IRECT(20, 169, 41, 190) : IRECT(503, 171, 524, 192);
  const IRECT anchor(bounds.L, bounds.B, bounds.L, bounds.B);
  Norvo* pPlug = &plug;
  IGraphics* pGraphics = &g;
  // The menu is looked up at the click: a cog never opens the menu of an earlier opening.
  return new ITextActionControl(bounds, kGlyphCog,
                                [pPlug, pGraphics, envelope, anchor](IControl* pCaller) {
                                  if (IPopupMenu* pMenu = pPlug->mEnvelopeTopMenus[envelope])
                                    pGraphics->CreatePopupMenu(*pCaller, *pMenu, anchor, 0);
                                },
                                Norvo::TextIconSmall, DEFAULT_BGCOLOR, false);
}

void RefitEnvelopeEditor(IGraphics& g, int envelope)
{
  if (envelope < 0 || envelope >= kNumEnvelopes)
    return;
  auto* pEditor = dynamic_cast<IVMultistageEnvelopeControl*>(g.GetControlWithTag(kEnvelopeCtrlTags[envelope]));
  if (pEditor)
    pEditor->FitToGraph();
}
} // namespace NorvoEditor
