#!/usr/bin/env bash
# Loads a .vst3 bundle in a real host, Ardour 7, headless (ardour7-lua with the
# "None (Dummy)" back end): scans it, makes a session with a MIDI track playing the
# instrument into the master bus, puts a MIDI region on the track, exports it to WAV,
# saves, reloads and checks that a changed parameter and the plug-in state survived.
#
#   ardour_session_test.sh BUNDLE PLUGIN-NAME MODE PARAM-NAME PARAM-VALUE
#
# MODE "probe": the test instrument, which marks each MIDI message in its output;
#   the export must hold the region's note on, note off and controller at their samples.
# MODE "synth": a sounding instrument; the export must sound at the pitch of the region's
#   note (A4, 440 Hz).
# Exits 77 (skipped) when Ardour is not installed.
set -euo pipefail

bundle=${1:?bundle}
plugin=${2:?plugin name}
mode=${3:?mode}
param_name=${4:?parameter name}
param_value=${5:?parameter value}

lua=$(command -v ardour7-lua || true)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ -z "$lua" ] || [ ! -x "$scanner" ]; then
  echo "Ardour 7 is not installed: skipped"
  exit 77
fi
[ -d "$bundle" ] || { echo "no bundle at $bundle"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config
export XDG_CACHE_HOME=$HOME/.cache
export XDG_DATA_HOME=$HOME/.local/share
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7/export" "$work/export"

# The host trusts its scan cache only when the cache is newer than the bundle's files,
# so scan a copy whose files are dated back.
cp -a "$bundle" "$HOME/.vst3/"
copy=$HOME/.vst3/$(basename "$bundle")
find "$copy" -exec touch -h -d '2020-01-01 00:00:00' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$copy" > "$work/scan.log" 2>&1 || {
  cat "$work/scan.log"; echo "FAIL: the host's scanner refused the bundle"; exit 1; }
grep -q "Found Plugin: $plugin" "$work/scan.log" || { cat "$work/scan.log"; echo "FAIL: not found by the scan"; exit 1; }

# Float WAV without dither, so that the samples arrive as the plug-in wrote them.
cat > "$XDG_CONFIG_HOME/ardour7/export/norvo-test.preset" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="5e1d7c1e-8a3b-4f6e-9c2d-0b7a4e6f1a01" name="Norvo test float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF

export NT_DIR=$work/norvotest NT_NAME=norvotest NT_PLUGIN=$plugin NT_MODE=$mode
export NT_PARAM=$param_name NT_VALUE=$param_value NT_EXPORT=$work/export

common='
function fail (msg) print ("FAIL: " .. msg) os.exit (1) end
function find_param (proc)
  local plug = proc:to_insert ():plugin (0)
  for i = 0, plug:parameter_count () - 1 do
    if plug:parameter_is_input (i) and plug:parameter_label (i) == os.getenv ("NT_PARAM") then return i end
  end
  fail ("no parameter " .. os.getenv ("NT_PARAM"))
end
AudioEngine:set_backend ("None (Dummy)", "", "")
'

# 1. A new session with a MIDI track playing the plug-in, its outputs on the master bus.
cat > "$work/create.lua" <<EOF
$common
if not create_session (os.getenv ("NT_DIR"), os.getenv ("NT_NAME"), 48000) then fail ("no session") end
-- Inside a loaded session the plug-in list is refreshed from the scan cache.
local info = nil
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
  if p.type == ARDOUR.PluginType.VST3 and p.name == os.getenv ("NT_PLUGIN") then info = p end
end
if not info then fail ("the host does not list " .. os.getenv ("NT_PLUGIN")) end
local tl = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
  ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, "Synth",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tl:front ()
if track:nth_plugin (0):isnil () then fail ("the plug-in was not instantiated") end
track:output ():disconnect_all (nil)
local master = Session:master_out ()
for i = 0, 1 do
  local port = track:output ():audio (i)
  port:connect (master:input ():audio (i):name ())
  if not port:connected_to (master:input ():audio (i):name ()) then fail ("output " .. i .. " not on the master bus") end
end
print ("created: " .. track:nth_plugin (0):name ())
Session:save_state ("")
close_session ()
EOF

# 2. The MIDI region: a standard MIDI file and its source and region entries in the
#    session file (the bindings cannot make one). 1920 ticks per beat, 120 BPM.
cat > "$work/region.lua" <<'EOF'
local dir, name, mode = os.getenv ("NT_DIR"), os.getenv ("NT_NAME"), os.getenv ("NT_MODE")
local function be32 (v) return string.char ((v >> 24) & 255, (v >> 16) & 255, (v >> 8) & 255, v & 255) end
local function vlq (v)
  local b = { v & 0x7F }
  v = v >> 7
  while v > 0 do table.insert (b, 1, (v & 0x7F) | 0x80) v = v >> 7 end
  return string.char (table.unpack (b))
end
local events
if mode == "probe" then
  -- note on at beat 1, off at beat 2, controller 71 at beat 2.5
  events = { { 1920, "\x90\x3C\x64" }, { 3840, "\x80\x3C\x00" }, { 4800, "\xB0\x47\x7F" } }
else
  -- A4 from beat 1 to beat 3
  events = { { 1920, "\x90\x45\x64" }, { 5760, "\x80\x45\x00" } }
end
local trk, last = "", 0
for _, e in ipairs (events) do trk = trk .. vlq (e[1] - last) .. e[2] last = e[1] end
trk = trk .. vlq (0) .. "\xFF\x2F\x00"
local smf = "MThd" .. be32 (6) .. "\x00\x00\x00\x01\x07\x80" .. "MTrk" .. be32 (#trk) .. trk
local mdir = dir .. "/interchange/" .. name .. "/midifiles"
os.execute ("mkdir -p '" .. mdir .. "'")
local f = assert (io.open (mdir .. "/notes.mid", "wb")) f:write (smf) f:close ()

local path = dir .. "/" .. name .. ".ardour"
f = assert (io.open (path, "rb")) local x = f:read ("a") f:close ()
local n
local source = '<Source name="notes.mid" type="midi" flags="" id="900001" origin="" natural-position="b0"/>'
x, n = x:gsub ("<Sources/>", "<Sources>" .. source .. "</Sources>", 1)
assert (n == 1, "no empty source list")
local region = '<Region name="notes" muted="0" opaque="1" locked="0" video-locked="0" automatic="0"'
  .. ' whole-file="0" import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0"'
  .. ' hidden="0" position-locked="0" valid-transients="0" start="b0" length="b7680@b0"'
  .. ' sync-position="b0" ancestral-start="b0" ancestral-length="b0@b0" stretch="1" shift="1"'
  .. ' layering-index="0" tags="" contents="0" id="900002" type="midi" first-edit="nothing"'
  .. ' source-0="900001" master-source-0="900001" channels="1"/>'
x, n = x:gsub ('(<Playlist [^>]-type="midi"[^>]-)/>', '%1>' .. region .. '</Playlist>', 1)
assert (n == 1, "no MIDI playlist")
-- session range 0 to 3 s (superclock: 282240000 per second)
x, n = x:gsub ("<Locations/>", '<Locations><Location id="900003" name="session" start="a0" end="a846720000"'
  .. ' flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>', 1)
assert (n == 1, "no empty location list")
f = assert (io.open (path, "wb")) f:write (x) f:close ()
print ("region written")
EOF

# 3. Load, change a parameter, export, save.
cat > "$work/render.lua" <<EOF
$common
if not load_session (os.getenv ("NT_DIR"), os.getenv ("NT_NAME")) then fail ("cannot load the session") end
local track = Session:route_by_name ("Synth")
if track:isnil () then fail ("no track") end
if track:to_track ():playlist ():region_list ():size () ~= 1 then fail ("the region did not load") end
local proc = track:nth_plugin (0)
if proc:isnil () then fail ("the plug-in did not load") end
if not ARDOUR.LuaAPI.set_processor_param (proc, find_param (proc), tonumber (os.getenv ("NT_VALUE"))) then
  fail ("cannot set the parameter")
end
local ex = Session:simple_export ()
ex:set_name ("export")
ex:set_folder (os.getenv ("NT_EXPORT"))
if not ex:set_preset ("5e1d7c1e-8a3b-4f6e-9c2d-0b7a4e6f1a01") then fail ("no export preset") end
if not ex:run_export () then fail ("the export failed") end
Session:save_state ("")
close_session ()
print ("exported")
EOF

# 4. Reload: the parameter survived; save again (the same snapshot: a new one would
#    try to copy the hand-made MIDI source).
cat > "$work/reload.lua" <<EOF
$common
if not load_session (os.getenv ("NT_DIR"), os.getenv ("NT_NAME")) then fail ("cannot reload the session") end
local proc = Session:route_by_name ("Synth"):nth_plugin (0)
if proc:isnil () then fail ("the plug-in did not reload") end
local ok = false
local v = ARDOUR.LuaAPI.get_processor_param (proc, find_param (proc), ok)
if math.abs (v - tonumber (os.getenv ("NT_VALUE"))) > 1e-6 then fail ("the parameter came back as " .. v) end
Session:save_state ("")
close_session ()
print ("reloaded: parameter " .. os.getenv ("NT_PARAM") .. " = " .. v)
EOF

# 5. The exported audio.
cat > "$work/check.lua" <<'EOF'
local function fail (msg) print ("FAIL: " .. msg) os.exit (1) end
local f = io.open (os.getenv ("NT_EXPORT") .. "/export.wav", "rb") or fail ("no exported file")
local d = f:read ("a") f:close ()
local fmt = d:find ("fmt ", 1, true) or fail ("no format chunk")
local channels, rate, bits = string.unpack ("<I2I4", d, fmt + 10), string.unpack ("<I4", d, fmt + 12), string.unpack ("<I2", d, fmt + 22)
local pos = d:find ("data", 1, true) or fail ("no data chunk")
local size = string.unpack ("<I4", d, pos + 4)
if channels ~= 2 or rate ~= 48000 or bits ~= 32 then fail ("format " .. channels .. "/" .. rate .. "/" .. bits) end
local frames = size // 8
if frames ~= 3 * 48000 then fail ("length " .. frames) end
local left = {}
for i = 0, frames - 1 do left[i] = string.unpack ("<f", d, pos + 8 + i * 8) end

if os.getenv ("NT_MODE") == "probe" then
  -- Each MIDI message is marked at its sample as (status << 16 | data1 << 8 | data2) / 2^24.
  local want = { [24000] = 0x903C64, [48000] = 0x803C00, [60000] = 0xB0477F }
  for i = 0, frames - 1 do
    local code = math.floor (left[i] * 16777216 + 0.5)
    if left[i] ~= 0 and want[i] ~= code then fail (string.format ("unexpected mark %06X at %d", code, i)) end
  end
  for at, code in pairs (want) do
    if math.floor (left[at] * 16777216 + 0.5) ~= code then fail (string.format ("no mark %06X at %d", code, at)) end
  end
  print ("probe: note on, note off and controller at their samples")
else
  local peak = 0
  for i = 0, frames - 1 do peak = math.max (peak, math.abs (left[i])) end
  if peak < 1e-4 then
    fail ("the export is silent")
  else
    -- Pitch of the held A4 (0.5 s to 1.5 s) by autocorrelation over 50-2000 Hz.
    local s, n = 36000, 4096
    local best, bestLag = -1, 0
    for lag = 24, 960 do
      local acc = 0
      for i = s, s + n - 1 do acc = acc + left[i] * left[i + lag] end
      if acc > best then best, bestLag = acc, lag end
    end
    local hz = 48000 / bestLag
    print (string.format ("synth: peak %.4f, pitch %.1f Hz", peak, hz))
    if math.abs (hz - 440) > 440 * 0.03 then fail ("pitch " .. hz .. " Hz instead of 440") end
  end
end
EOF

# The host itself now and then crashes in a headless run (seen during export and at
# exit); a step whose script did not report a failure of its own is tried again.
run() { # script [attempts]
  local attempts=${2:-1} i
  for ((i = 1; i <= attempts; ++i)); do
    if [ "$1" = create.lua ]; then rm -rf "$NT_DIR"; fi
    if timeout 300 "$lua" "$work/$1" > "$work/$1.log" 2>&1; then
      if grep -q "^FAIL" "$work/$1.log"; then cat "$work/$1.log"; exit 1; fi
      grep -E "^(created|region|exported|reloaded|probe|synth)" "$work/$1.log" || true
      return 0
    fi
    if grep -q "^FAIL" "$work/$1.log"; then cat "$work/$1.log"; echo "FAIL: $1"; exit 1; fi
    echo "note: $1 attempt $i ended abnormally:"; tail -5 "$work/$1.log"
  done
  cat "$work/$1.log"; echo "FAIL: $1"; exit 1
}

run create.lua 3
run region.lua
run render.lua 3
chunk() { sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$1"; }
first=$(chunk "$NT_DIR/$NT_NAME.ardour")
if [ "$mode" = probe ]; then
  # Controller 71 in the region made the probe set "Cutoff" (id 1) to its top, 20000 Hz,
  # while processing: the host heard of it through the output parameter changes.
  grep -q '<Port id="1" value="20000"/>' "$NT_DIR/$NT_NAME.ardour" || {
    grep '<Port id=' "$NT_DIR/$NT_NAME.ardour"; echo "FAIL: the host missed the plug-in's own change"; exit 1; }
  echo "probe: the plug-in's own parameter change reached the host"
fi
run reload.lua 3
run check.lua

# The plug-in's state saved after the reload is the one the first save wrote.
again=$(chunk "$NT_DIR/$NT_NAME.ardour")
[ -n "$first" ] || { echo "FAIL: no plug-in state in the session"; exit 1; }
[ "$first" = "$again" ] || { echo "FAIL: the plug-in state changed across save and reload"; exit 1; }
echo "state: round trip through the session identical"
echo "PASS"
