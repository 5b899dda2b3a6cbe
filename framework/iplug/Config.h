#pragma once

#include "IPlugConstants.h"

namespace iplug
{

/** What a host hands a new instance; nothing is needed on Linux. */
struct InstanceInfo
{
};

/** A plug-in's fixed configuration, given to the base constructor (which copies the texts). */
struct Config
{
  int nParams = 0;
  int nPresets = 1;
  /** Audio buses as "inputs-outputs", e.g. "0-2" for no input and one stereo output. */
  const char* channelIOStr = "0-2";
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  /** 0xVVVVRRMM: version, revision, maintenance. */
  int vendorVersion = 0;
  int uniqueID = 0;
  int mfrID = 0;
  int latency = 0;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = false;
  /** EIPlugPluginType. */
  int plugType = kEffect;
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
  const char* appGroupID = "";
};

} // namespace iplug
