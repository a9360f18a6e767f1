-- SPDX-License-Identifier: ISC
-- SPDX-FileCopyrightText: 2027 The Grolt-S developers
-- One step of the Ardour checks of LV2/ci/ardour.sh, run headless by Ardour's Lua session tool
-- on the "None (Dummy)" backend:
--   ardour7-lua session.lua create|resave|switch-off|export
-- The environment gives the session (GROLT_SESSION_DIR, GROLT_SESSION_NAME), the plug-in
-- (GROLT_URI), its settings (GROLT_SETTINGS: "PORT=VALUE ...", port indices) and, to export,
-- the length in frames (GROLT_FRAMES) and the export preset (GROLT_EXPORT_PRESET).
--   create  a new session with one stereo track: the test source, then the plug-in with the
--           settings; saved once the plug-in has run with them.
--   resave  reload; save again as the snapshot "resaved" once the plug-in has run.
--   switch-off  reload; deactivate the plug-in, change it to the settings and save: Ardour
--           hands control values to the plug-in only when it runs it, so the chunk saved
--           now still holds the old ones.
--   export  reload, activate the plug-in and export the master bus from frame 0.
--   sidechain  a new session with the plug-in (a sidechain one) on a track of the test source
--           and a second track, the source's own programme from its third channel on, whose
--           output feeds the plug-in's sidechain input instead of the master bus; the settings,
--           then export the master bus from frame 0.
-- Every step prints "param PORT VALUE" for each control input of the plug-in as it stands
-- after loading (create: after setting). One export per process: Ardour 7.3 corrupts its heap
-- when a process exports twice.

local step = arg[1]
local dir = assert(os.getenv("GROLT_SESSION_DIR"), "GROLT_SESSION_DIR")
local name = assert(os.getenv("GROLT_SESSION_NAME"), "GROLT_SESSION_NAME")
local uri = assert(os.getenv("GROLT_URI"), "GROLT_URI")

-- Port index to the index among control ports, which Ardour's parameter calls count.
local function control_index(plugin, port)
	local index = -1
	for i = 0, port do
		if plugin:parameter_is_control(i) then index = index + 1 end
	end
	assert(plugin:parameter_is_control(port), "port " .. port .. " is no control")
	return index
end

local function settings()
	local list = {}
	for port, value in string.gmatch(os.getenv("GROLT_SETTINGS") or "", "(%d+)=([^%s]+)") do
		list[#list + 1] = { tonumber(port), tonumber(value) }
	end
	return list
end

local function find_insert(session)
	for track in session:get_tracks():iter() do
		for i = 0, 64 do
			local proc = track:nth_processor(i)
			if proc:isnil() then break end
			local insert = proc:to_insert()
			if not insert:isnil() and insert:type() == ARDOUR.PluginType.LV2 and
				insert:plugin(0):unique_id() == uri then
				return proc, insert
			end
		end
	end
	error("no " .. uri .. " in the session")
end

local function print_params(proc, insert)
	local plugin = insert:plugin(0)
	print("instances", insert:get_count())
	print("latency", proc:signal_latency())
	for port = 0, plugin:parameter_count() - 1 do
		if plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
			local value = ARDOUR.LuaAPI.get_processor_param(proc, control_index(plugin, port), true)
			print("param", port, string.format("%.9g", value))
		end
	end
end

local function apply_settings(proc, insert)
	local plugin = insert:plugin(0)
	for _, setting in ipairs(settings()) do
		assert(ARDOUR.LuaAPI.set_processor_param(proc, control_index(plugin, setting[1]), setting[2]),
			"cannot set port " .. setting[1])
	end
end

-- Ardour keeps the values set here in a copy of its own and writes them to the plug-in's
-- ports at its next cycle: the plug-in's state follows once the engine has run a few.
local function let_the_plugin_run()
	local start = AudioEngine:processed_samples()
	for _ = 1, 500 do
		if AudioEngine:processed_samples() - start >= 4096 then return end
		ARDOUR.LuaAPI.usleep(10000)
	end
	error("the engine does not run")
end

local function save(session, snapshot)
	assert(session:save_state(snapshot, false, false, false, false, false) == 0, "save failed")
end

-- Exports the master bus from frame 0, then frees Ardour's export object at once, between
-- the lines "exported" and "export released" (flushed, so they outlive an abort). Ardour 7.3
-- corrupts its heap during an export now and then, most often with a sidechain in the session
-- and with Ardour's own sidechain compressor in our plug-in's place too: freeing the export
-- object then aborts ("free(): invalid size" in ~PortExportChannel). Left to the collector,
-- that abort came somewhere inside the session's teardown; here it comes at this one place,
-- after the export has finished and before the session, with the plug-in, closes.
local function export_master(session)
	local export = session:simple_export()
	assert(export:set_preset(assert(os.getenv("GROLT_EXPORT_PRESET"))), "no export preset")
	export:set_folder(dir .. "/export")
	export:set_name("grolt")
	export:set_range(0, assert(tonumber(os.getenv("GROLT_FRAMES")), "GROLT_FRAMES"))
	assert(export:run_export(), "the export failed")
	print("exported")
	io.stdout:flush()
	export = nil
	collectgarbage()
	print("export released")
	io.stdout:flush()
end

assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")

if step == "create" then
	local session = assert(create_session(dir, name, 48000), "cannot create the session")
	local track = session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true):front()
	local source = ARDOUR.LuaAPI.new_luaproc(session, "Grolt test source")
	assert(not source:isnil(), "no test source script")
	assert(track:add_processor_by_index(source, 0, nil, true) == 0, "cannot add the source")
	local proc = ARDOUR.LuaAPI.new_plugin(session, uri, ARDOUR.PluginType.LV2, "")
	assert(not proc:isnil(), "Ardour did not find " .. uri)
	assert(track:add_processor_by_index(proc, 1, nil, true) == 0, "cannot add the plug-in")
	local insert = proc:to_insert()
	apply_settings(proc, insert)
	print_params(proc, insert)
	let_the_plugin_run()
	save(session, "")
elseif step == "resave" then
	local session = assert(load_session(dir, name), "cannot load the session")
	local proc, insert = find_insert(session)
	print_params(proc, insert)
	let_the_plugin_run()
	save(session, "resaved")
elseif step == "switch-off" then
	local session = assert(load_session(dir, name), "cannot load the session")
	local proc, insert = find_insert(session)
	print_params(proc, insert)
	proc:deactivate()
	apply_settings(proc, insert)
	save(session, "")
elseif step == "sidechain" then
	local session = assert(create_session(dir, name, 48000), "cannot create the session")
	local tracks = session:new_audio_track(2, 2, nil, 2, "T", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	local track, key = tracks:front(), tracks:back()
	for t in tracks:iter() do
		local source = ARDOUR.LuaAPI.new_luaproc(session, "Grolt test source")
		assert(not source:isnil(), "no test source script")
		assert(t:add_processor_by_index(source, 0, nil, true) == 0, "cannot add the source")
		if t == key then assert(ARDOUR.LuaAPI.set_processor_param(source, 0, 2), "cannot set the key's channel") end
	end
	local proc = ARDOUR.LuaAPI.new_plugin(session, uri, ARDOUR.PluginType.LV2, "")
	assert(not proc:isnil(), "Ardour did not find " .. uri)
	assert(track:add_processor_by_index(proc, 1, nil, true) == 0, "cannot add the plug-in")
	assert(track:add_sidechain(proc), "cannot add a sidechain input")
	local insert = proc:to_insert()
	local sidechain = proc:to_plugininsert():sidechain_input()
	assert(not sidechain:isnil(), "the plug-in has no sidechain input")
	key:output():disconnect_all(nil)
	for c = 0, 1 do
		assert(key:output():audio(c):connect(sidechain:audio(c):name()) == 0, "cannot connect the key")
	end
	print("sidechain", sidechain:n_ports():n_audio())
	apply_settings(proc, insert)
	print_params(proc, insert)
	let_the_plugin_run()
	export_master(session)
elseif step == "export" then
	local session = assert(load_session(dir, name), "cannot load the session")
	local proc, insert = find_insert(session)
	print_params(proc, insert)
	if not proc:active() then proc:activate() end
	export_master(session)
else
	error("unknown step " .. tostring(step))
end
close_session()
