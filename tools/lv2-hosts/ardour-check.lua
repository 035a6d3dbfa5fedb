-- The built LV2 in Ardour, headless (ardour7-lua, Dummy backend). Prints one
-- line per finding; run-ardour-check.sh compares them with what they must be.
-- Environment: CHECK_DIR (a scratch folder), PLUGIN_URI.

local uri = os.getenv ("PLUGIN_URI")
local dir = os.getenv ("CHECK_DIR")

assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
assert (create_session (dir .. "/session", "session", 48000))

local tracks = Session:new_audio_track (2, 2, nil, 1, "track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
local processor = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
assert (not processor:isnil (), "Ardour does not load " .. uri)
track:add_processor_by_index (processor, 0, nil, true)
local plugin = processor:to_plugininsert ():plugin (0)

local function value (p, index)
  return ARDOUR.LuaAPI.get_processor_param (p, index, true)
end

-- What the generic controls show: each parameter's value, kind and menu.
for i = 0, 25 do
  local _, described = plugin:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
  local d = described[2]
  local kind = d.toggled and "toggle" or (d.enumeration and "menu" or "number")
  local entries = {}
  if d.enumeration then
    for label, v in pairs (ARDOUR.LuaAPI.desc_scale_points (d)) do
      entries[#entries + 1] = string.format ("%s=%g", label, v)
    end
    table.sort (entries)
  end
  print (string.format ("load %s %.6f %s %s", plugin:parameter_label (i), value (processor, i), kind, table.concat (entries, ",")))
end

-- A change from Ardour's side, saved with the session and restored.
ARDOUR.LuaAPI.set_processor_param (processor, 3, 0.8)
ARDOUR.LuaAPI.set_processor_param (processor, 7, 3)

-- Automation written for the mix plays back while the transport rolls.
local mix = processor:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, 24), false)
local list = mix:alist ()
list:add (Temporal.timepos_t (0), 0.25, false, true)
list:add (Temporal.timepos_t (48000 * 60), 0.25, false, true)
mix:set_automation_state (ARDOUR.AutoState.Play)
Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, 40 do
  ARDOUR.LuaAPI.usleep (50000)
  if Session:transport_rolling () and math.abs (value (processor, 24) - 0.25) < 1e-6 then break end
end
print (string.format ("automation %.6f", value (processor, 24)))
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (200000)
mix:set_automation_state (ARDOUR.AutoState.Off)
ARDOUR.LuaAPI.set_processor_param (processor, 24, 1.0)

Session:save_state ("")
close_session ()

assert (load_session (dir .. "/session", "session"))
local restored = Session:route_by_name ("track"):nth_plugin (0)
for i = 0, 25 do
  print (string.format ("restored %d %.6f", i, value (restored, i)))
end
print ("check finished")
-- Closing the second session does not return in ardour7-lua 7.3; nothing is
-- left to save, so the check leaves at once.
os.exit (0)
