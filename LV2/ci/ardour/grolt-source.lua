-- SPDX-License-Identifier: ISC
-- SPDX-FileCopyrightText: 2027 The Grolt-S developers
ardour {
	["type"]    = "dsp",
	name        = "Grolt test source",
	category    = "Utility",
	license     = "ISC",
	author      = "Grolt-S",
	description = [[The test programme of the Grolt-S host checks: every sample is an exact function of the transport sample and the channel, so a plain render of the same programme must give the session's export sample for sample.]]
}

-- Ardour's headless sessions cannot import a file, so the programme is made here, in front of
-- the plug-in under test. Keep sample() in step with indexedSample() in Tests/LV2/lv2_signal.cpp:
-- 1.5 s of silence, then bursts of 6000 frames at eight levels (sixteenths), each falling in
-- eight steps (eighths), of a 512-frame triangle and 12-bit hashed noise. Every factor is a short
-- dyadic fraction, so Lua's doubles hold exactly the floats the C++ side computes.

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

-- The source channel of the first output: 0, or 2 for the key of the sidechain check.
function dsp_params ()
	return { { ["type"] = "input", name = "First channel", min = 0, max = 2, default = 0, integer = true } }
end

local levels = { 14, 8, 4, 1, 12, 0, 15, 2 }

local function sample (frame, channel)
	local t = frame - 72000 + channel * 2000
	if t < 0 then return 0.0 end
	local level = levels[(t // 6000) % 8 + 1]
	local step = 8 - (t % 6000) // 750
	local phase = (t * (channel + 1)) % 512
	local x = math.abs (phase - 256) - 128
	local h = (t * 2654435761 + 12345) & 0xFFFFFFFF
	local u = ((h >> 20) & 0xFFF) - 2048
	return level / 16 * step / 8 * (x / 256 + u / 8192)
end

function dsp_run (ins, outs, n_samples)
	-- Stopped, the session idles in silence; the input (the track's disk or live signal) is
	-- never used.
	local rolling = Session:transport_rolling ()
	local start = math.tointeger (Session:transport_sample ())
	local first = math.floor (CtrlPorts:array ()[1] + 0.5)
	for c = 1, #outs do
		local a = outs[c]:array ()
		for i = 1, n_samples do
			if rolling then
				a[i] = sample (start + i - 1, first + c - 1)
			else
				a[i] = 0
			end
		end
	end
end
