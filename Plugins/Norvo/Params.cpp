/*
 * Sets up the plugin's parameters from a table of definitions instead of one hand-written call per
 * parameter. InitParameter walks the index list of ParamDefinitionOrder, and InitFromDef picks the
 * init call by the definition's kind, then by its shape for doubles. Display texts are attached
 * after that.
 */
#include "Norvo.h"
#include "model/ParamTable.h"
#include "model/ShapePowCurve.h"

using iplug::IParam;

namespace
{
void InitFromDef(IParam& param, const ParamDef& d)
{
  const char* name = d.mName.c_str();
  switch (d.mKind)
  {
    case EParamKind::kEnum:
      // The number of texts is also the number of values: three texts give the values 0, 1 and 2,
      // matching the loop below.
      param.InitEnum(name, static_cast<int>(d.mDefault), static_cast<int>(d.mTexts.size()), d.mLabel, d.mFlags,
                     d.mGroup);
      for (size_t i = 0; i < d.mTexts.size(); ++i)
        param.SetDisplayText(static_cast<double>(i), d.mTexts[i]);
      break;
    case EParamKind::kBool: param.InitBool(name, d.mDefault != 0., d.mLabel, d.mFlags, d.mGroup); break;
    case EParamKind::kInt:
      param.InitInt(name, static_cast<int>(d.mDefault), static_cast<int>(d.mMin), static_cast<int>(d.mMax),
                    d.mLabel, d.mFlags, d.mGroup);
      break;
    case EParamKind::kDouble:
      switch (d.mShape)
      {
        case EParamShape::kPowCurve:
          param.InitDouble(name, d.mDefault, d.mMin, d.mMax, d.mStep, d.mLabel, d.mFlags, d.mGroup,
                           IParam::ShapePowCurve(d.mShapePower));
          break;
        case EParamShape::kBipolarPowCurve:
          param.InitDouble(name, d.mDefault, d.mMin, d.mMax, d.mStep, d.mLabel, d.mFlags, d.mGroup,
                           ShapePowCurve(d.mShapePower));
          break;
        default:
          param.InitDouble(name, d.mDefault, d.mMin, d.mMax, d.mStep, d.mLabel, d.mFlags, d.mGroup);
          break;
      }
      break;
    case EParamKind::kFrequency:
      param.InitFrequency(name, d.mDefault, d.mMin, d.mMax, d.mStep, d.mFlags, d.mGroup);
      break;
    case EParamKind::kGain: param.InitGain(name, d.mDefault, d.mMin, d.mMax, d.mStep, d.mFlags, d.mGroup); break;
    case EParamKind::kMilliseconds:
      param.InitMilliseconds(name, d.mDefault, d.mMin, d.mMax, d.mFlags, d.mGroup);
      break;
  }
  if (d.mDryWetTexts)
  {
    // Both ends are included, so a range of 0 to 100 gets 101 texts.
    for (int v = static_cast<int>(d.mMin); v <= static_cast<int>(d.mMax); ++v)
      param.SetDisplayText(v, DryWetText(v).c_str());
  }
}
} // namespace

void Norvo::InitParameter()
{
  mGlobalParams = new GlobalParams();
  // One index picks both parameter and definition, so the list's order decides when a parameter is
  // set up, not what it gets.
  for (int idx : ParamDefinitionOrder())
    InitFromDef(*GetParam(idx), GetParamDef(idx));
}
