// How an instance gets its editor: the graphics maker, the layout function and the editor's side of
// the feedback, which Install gives it; the bundle's instances get it from MakePlug below.

#include "EditorFeedback.h"
#include "IGraphicsLinux.h"
#include "Norvo.h"
#include "OpenDocument.h"
#include "editor/EditorLayout.h"

using namespace iplug;
using namespace iplug::igraphics;

EditorPlatform EditorPlatform::Linux()
{
  EditorPlatform platform;
  platform.makeGraphics = [](IEditorDelegate& dlg, int width, int height, int fps, float scale) -> IGraphics* {
    const Config config = Norvo::MakeConfig();
    auto* pGraphics = new IGraphicsLinux(dlg, width, height, fps, scale);
    pGraphics->SetBundleID(config.bundleID);
    pGraphics->SetAppGroupID(config.appGroupID);
    pGraphics->SetSharedResourcesSubPath("Norvo");
    return pGraphics;
  };
  platform.openDocument = [](const char* path) { return OpenDocument(path); };
  return platform;
}

namespace NorvoEditor
{
int EditorHeight(bool showKeyboard)
{
  return showKeyboard ? Norvo::kEditorHeight : Norvo::kEditorHeightNoKeyboard;
}

void Install(Norvo& plug, const EditorPlatform& platform)
{
  Norvo* pPlug = &plug;
  plug.mEditorFeedback = MakeEditorRefresh(plug);
  plug.mMakeGraphicsFunc = [pPlug, make = platform.makeGraphics]() -> IGraphics* {
    if (!make)
      return nullptr;
    return make(*pPlug, Norvo::kEditorWidth, EditorHeight(pPlug->mShowKeyboard), kFPS, pPlug->mUIScale);
  };
  plug.mLayoutFunc = [pPlug, platform](IGraphics* pGraphics) {
    if (pGraphics)
      LayoutEditor(*pPlug, *pGraphics, platform);
  };
}
} // namespace NorvoEditor

/** The bundle's instances, which the host makes through the module's factory: each with the X11 editor. */
IPlugVST3* MakePlug(const InstanceInfo& info)
{
  Norvo* plug = MakeNorvo(info);
  NorvoEditor::Install(*plug, EditorPlatform::Linux());
  return plug;
}
