#pragma once
// The one way the plug-in class reaches its editor: an object of the editor layer that it owns and
// calls on the UI thread. NorvoEditor::Install gives an instance one; an instance without it (the
// plug-in layer alone, as in many tests) has no editor, and its feedback touches nothing.

/** The editor's side of the plug-in's feedback (Norvo's functions of the same names hand their work
 *  to it). UI thread only; each call does nothing to controls while no editor is open. */
class EditorFeedback
{
public:
  virtual ~EditorFeedback() = default;

  /** The read-out, linked operator pages, inverted pictures, the preview, rings, the sync rule of a
   *  shown switch and "PB RANGE" after one parameter changed. */
  virtual void OnParamChangeUI(int paramIdx) = 0;
  /** Slot `slot`'s ring on its destination knob (amount -1..1), cleared on every other. */
  virtual void UpdateKnobModulation(int slot, double amount) = 0;
  /** The preset's name and category in the preset bar and the read-out. */
  virtual void UpdateDisplayPresetName() = 0;
  /** After many values changed at once: rate knobs, first LFO and delay tabs, envelope editors fitted. */
  virtual void UpdateAllCustomControls() = 0;
  /** After the Init sound or a random patch (see Norvo::ResetPatchControls). */
  virtual void ResetPatchControls(bool toDefaults) = 0;
  /** At an opening: what no bound parameter shows (rings, inverted pictures, "PB RANGE"). */
  virtual void ShowSoundInEditor() = 0;
  /** The preview was rendered again: the waveform panel redraws. */
  virtual void RedrawWaveformPanel() = 0;
  /** The preset bar's menu from the rescanned tree, with position selectedIndex selected. */
  virtual void RebuildPresetMenu(int selectedIndex) = 0;
  /** Envelope `envelope`'s editor fitted to its replaced envelope. */
  virtual void RefitEnvelopeEditor(int envelope) = 0;
};
