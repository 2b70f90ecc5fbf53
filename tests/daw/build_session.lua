-- Builds the test session with Ardour's luasession on its dummy backend:
-- two mono tracks recorded from the "Sine Wave" input (-18 dBFS); region gain
-- lifts the second one by 21 dB to +3 dBFS, so it clips. With the layout
-- "banks": sixteen tracks, two of the surface's banks, the first eight at
-- -18 dBFS and the second eight lifted 12 dB to -6 dBFS.
-- Usage: luasession build_session.lua <session-dir> <name> <seconds> [two|banks]
-- Prints "built <dir> <name> peaks <dBFS> <dBFS>" when done; any failure ends
-- the script with an error (the caller checks for that line).

local dir, name, seconds, layout = arg[1], arg[2] or "e2e", tonumber (arg[3] or "4"), arg[4] or "two"
assert (dir, "usage: build_session.lua <session-dir> [name] [seconds]")

local rate = 48000
local names, lifts = { "minus18", "plus3" }, { 0, 21 } -- -18 dBFS + 21 dB = +3 dBFS
if layout == "banks" then
	names, lifts = {}, {}
	for bank = 1, 2 do
		for track = 1, 8 do
			names[#names + 1] = string.format ("b%dt%d", bank, track)
			lifts[#lifts + 1] = bank == 1 and 0 or 12 -- -18 and -6 dBFS
		end
	end
end

local function wait_until (what, limit, predicate)
	local waited = 0
	while not predicate () do
		assert (waited < limit, "timed out waiting for " .. what)
		sleep (0.02)
		waited = waited + 0.02
	end
end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
assert (backend:set_device_name ("Sine Wave") == 0, "no Sine Wave input")

assert (create_session (dir, name, rate), "cannot create the session in " .. dir)

local tracks = {}
for i, track_name in ipairs (names) do
	local list = Session:new_audio_track (1, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	assert (list:size () == 1, "cannot add track " .. track_name)
	tracks[i] = list:front ()
	-- hard left: the first output carries the track's signal as it is, no pan law
	tracks[i]:pan_azimuth_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
end

-- Inputs are connected asynchronously; recording before that would record silence.
for _, track in ipairs (tracks) do
	local port = track:input ():audio (0)
	wait_until ("input of " .. track:name (), 10, function () return port:connected () end)
	track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
end

Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
wait_until ("recording to roll", 10, function () return Session:transport_rolling () end)
wait_until ("the recording", seconds + 20, function () return Session:transport_sample () >= seconds * rate end)
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait_until ("the transport to stop", 10, function () return not Session:transport_rolling () end)
-- the butler writes the last of the capture after the stop
wait_until ("the regions", 10, function ()
	for _, track in ipairs (tracks) do
		if track:playlist ():region_list ():size () == 0 then return false end
	end
	return true
end)

local function peak_db (region)
	local readable = region:to_readable ()
	local memory = ARDOUR.DSP.DspShm (8192)
	local peak, at, length = 0, 0, readable:readable_length ()
	while at < length do
		local got = readable:read (memory:to_float (0), at, 8192, 0)
		assert (got > 0, "cannot read the recording")
		local samples = memory:to_float (0):array ()
		for i = 1, got do peak = math.max (peak, math.abs (samples[i])) end
		at = at + got
	end
	return peak > 0 and 20 * math.log (peak, 10) or -math.huge
end

local peaks = {}
for i, track in ipairs (tracks) do
	track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
	local region
	for r in track:playlist ():region_list ():iter () do region = r:to_audioregion () end
	if lifts[i] ~= 0 then region:set_scale_amplitude (10 ^ (lifts[i] / 20)) end
	-- region gain applies on playback; the recorded samples stay at -18 dBFS
	peaks[i] = peak_db (region) + 20 * math.log (region:scale_amplitude (), 10)
end

-- Disarming goes through the process thread's queue: saving before it lands
-- stores a track still armed, which then meters its silent input on playback.
for _, track in ipairs (tracks) do
	wait_until ("disarming " .. track:name (), 10, function ()
		return track:rec_enable_control ():get_value () == 0
	end)
end

Session:save_state ("", false, false, false, false, false)
print (string.format ("built %s %s peaks %.2f %.2f", dir, name, peaks[1], peaks[2]))
