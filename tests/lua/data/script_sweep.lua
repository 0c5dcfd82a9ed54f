-- The blind sweep of the script tables, run as the program's main script by
-- tests/lua/script_sweep_end_to_end_test.cpp (and scripts/script_sweep.sh).
-- It walks every function of `qvk` and its subtables, `gol`, `param`,
-- `poid`, `watchdog` and `process`, finds how many arguments each takes
-- (from the count error it raises with none and with too many), and calls
-- each inside pcall with the argument shapes below in every position that
-- count allows: alone in its position, the other positions holding values
-- the function takes (learnt from its errors), and in every position at once.
-- Each call is written to the call log, flushed, before it runs: the last
-- line of the log names the call that ended or stalled the program.
--
-- `dofile` of this file returns the function that the main script calls
-- every frame (or a hook, a group's or a module's script, from inside the
-- update or the draw that runs it; the caller names where in its one
-- argument, written on the frame's line); each call runs the sweep for a
-- few milliseconds and returns, so that the program draws between the
-- calls. Set before, as globals:
--   SWEEP_LOG        the call log's path (written afresh)
--   SWEEP_SEED       the seed of the sample and of the order of the functions
--   SWEEP_SAMPLE     shapes tried in each position: 0 for all of them
--   SWEEP_LEAVE_OUT  { ["qvk.os.exit"] = "reason", ... }: never called
--   SWEEP_ONLY       nil, or a Lua pattern: only the functions it matches
--   SWEEP_BUDGET_MS  the sweep's time in each frame
-- When every call has run the log's last line is "SWEEP DONE <calls>" and
-- the program quits without saving.

local log = assert(io.open(SWEEP_LOG, "w"))
local gettime = socket.gettime
local budget = (SWEEP_BUDGET_MS or 20) / 1000
local sample = SWEEP_SAMPLE or 0
local leave_out = SWEEP_LEAVE_OUT or {}
-- A call that takes longer than this is named in the log.
local SLOW_S = 0.5

local function say(line)
    log:write(line, "\n")
    log:flush()
end

say("SWEEP SEED " .. tostring(SWEEP_SEED) .. " SAMPLE " .. tostring(sample))
math.randomseed(SWEEP_SEED or 1)

-- The objects whose references are shapes: the root, a layers group, the
-- network object, and an object made and deleted at once.
local group = qvk.obj.find_first_by_class_name("layers")
local root = group and qvk.obj.get_root(group)
local net = qvk.obj.find_first_by_class_name("net")
local gone = qvk.obj.create_by_cid("bdd_datagrid")
if gone then
    qvk.obj.delete(gone)
end
say("SWEEP OBJECTS root " .. tostring(root) .. " group " .. tostring(group) .. " net " .. tostring(net) ..
    " deleted " .. tostring(gone))
assert(root and group and net and gone, "the sweep's objects are not all there")

local NONE = {}
local function noop() end
local shapes = {
    {"<none>", NONE},
    {"nil", nil},
    {"0", 0},
    {"-1", -1},
    {"1", 1},
    {"2^31", 2 ^ 31},
    {"2^31-1", 2 ^ 31 - 1},
    {"-2^31", -2 ^ 31},
    {"2^32", 2 ^ 32},
    {"2^53", 2 ^ 53},
    {"-2^63", -2 ^ 63},
    {"NaN", 0 / 0},
    {"+inf", 1 / 0},
    {"-inf", -1 / 0},
    {"\"\"", ""},
    {"<100000 bytes>", string.rep("x", 100000)},
    {"\"a\\0b\"", "a\0b"},
    {"\"%s%n\"", "%s%n"},
    {"{}", {}},
    {"{1,2,3}", {1, 2, 3}},
    {"<function>", noop},
    {"true", true},
    {"<root>", root},
    {"<group>", group},
    {"<net>", net},
    {"<deleted>", gone},
}

-- Values tried in a position that refuses 1, in this order: object
-- references, a name, a table, a boolean, a typed array of four floats and
-- an object userdata.
local plausible = {
    {"<group>", group}, {"<root>", root}, {"\"a\"", "a"}, {"{1,1,1,1}", {1, 1, 1, 1}}, {"true", true},
    {"<fp32 array of 4>", qvk.array.new_fp32(4)}, {"<group userdata>", qvk.obj.get_with_ud(group - 0x1000000)},
    {"<param active>", param.get_ref(group, "active")},
}

-- An object of the class a call asked for ("object is not from class X",
-- "is not derived from class X"), made once under the root and kept: the
-- position then takes it.
local made = {}
local function object_asked(err)
    local class = err and (err:match("object is not from class ([%w_]+) but") or
        err:match("is not derived from class ([%w_]+)"))
    if not class then
        return nil
    end
    if made[class] == nil then
        say("SWEEP MAKE " .. class)
        local ok, ref = pcall(qvk.obj.create_by_cid, class)
        made[class] = ok and ref or false
    end
    return made[class] and {"<" .. class .. ">", made[class]} or nil
end

-- ------------------------------------------------------------ the functions
local functions = {}
do
    local seen = {}
    local function walk(t, path)
        if seen[t] then
            return
        end
        seen[t] = true
        local keys = {}
        for k in pairs(t) do
            if type(k) == "string" then
                keys[#keys + 1] = k
            end
        end
        table.sort(keys)
        for _, k in ipairs(keys) do
            local v = t[k]
            local name = path .. "." .. k
            if type(v) == "function" then
                functions[#functions + 1] = {name = name, fn = v}
            elseif type(v) == "table" then
                walk(v, name)
            end
        end
    end
    for _, top in ipairs({"qvk", "gol", "param", "poid", "watchdog", "process"}) do
        walk(_G[top], top)
    end
    -- The methods of the typed arrays and of the object userdata, kept in
    -- the registry under their metatables' names.
    local registry = debug.getregistry()
    local names = {}
    for k, v in pairs(registry) do
        if type(k) == "string" and type(v) == "table" and (k:find("^array_") or k == "__qvk_ud_obj") then
            names[#names + 1] = k
        end
    end
    table.sort(names)
    for _, k in ipairs(names) do
        walk(registry[k], k)
    end
end
local left_out, not_only = 0, 0
do
    -- In an order of the seed's, the same whatever is left out: each run
    -- leaves other states behind for the functions that come after.
    for i = #functions, 2, -1 do
        local j = math.random(i)
        functions[i], functions[j] = functions[j], functions[i]
    end
    local kept = {}
    for _, f in ipairs(functions) do
        if leave_out[f.name] then
            left_out = left_out + 1
        elseif SWEEP_ONLY and not f.name:find(SWEEP_ONLY) then
            not_only = not_only + 1
        else
            kept[#kept + 1] = f
        end
    end
    say("SWEEP FUNCTIONS " .. #functions .. " LEFT OUT " .. left_out .. " OUTSIDE SWEEP_ONLY " .. not_only)
    functions = kept
end

-- ------------------------------------------------------------------ calls
local calls = 0
-- The calls of the current function, and those that returned.
local function_calls, function_returned = 0, 0

local function describe(name, labels, n)
    local parts = {}
    for i = 1, n do
        parts[i] = labels[i]
    end
    return name .. "(" .. table.concat(parts, ", ") .. ")"
end

-- Calls fn with values[1..n] (labels name them in the log); the error text,
-- or nil when the call returned.
local function call(f, values, labels, n)
    calls = calls + 1
    local text = describe(f.name, labels, n)
    say(calls .. " " .. text)
    local t0 = gettime()
    local ok, err = pcall(f.fn, unpack(values, 1, n))
    local took = gettime() - t0
    function_calls = function_calls + 1
    if ok then
        function_returned = function_returned + 1
    end
    if took > SLOW_S then
        say(string.format("SWEEP SLOW %.2f s %d %s", took, calls, text))
    end
    if ok then
        return nil
    end
    return tostring(err)
end

local function numbers_after(text, pattern)
    local out = {}
    local s = text:match(pattern)
    if s then
        for d in s:gmatch("%d+") do
            out[#out + 1] = tonumber(d)
        end
    end
    return out
end

-- What a count error tells: a list of the counts allowed, or a minimum and
-- a maximum (nil when it does not say).
local function read_count_error(err)
    if not err then
        return nil
    end
    local n = err:match("not the right arguments number : %d+ instead of (%d+)%.")
        or err:match("%d+ arguments instead of (%d+)%.")
    if n then
        return {counts = {tonumber(n)}}
    end
    local list = numbers_after(err, "%d+ arguments instead of ([%d or]+)%.")
    if #list > 0 then
        return {counts = list}
    end
    local multiple = err:match("instead of a multiple of (%d+)%.")
    if multiple then
        local k = tonumber(multiple)
        return {counts = {k, 2 * k, 4 * k}}
    end
    local table_or = err:match("instead of 1 table or [%a ]*(%d+) value at least%.")
    if table_or then
        return {min = 1, max = tonumber(table_or)}
    end
    n = err:match("not enough arguments : %d+ instead of (%d+) at least%.")
    if n then
        return {min = tonumber(n)}
    end
    n = err:match("too many arguments : %d+ instead of (%d+)%.")
    if n then
        return {max = tonumber(n)}
    end
    return nil
end

-- The position an error names (1-based; negative positions counted from
-- the last of n arguments), or nil.
local function position_in(err, n)
    if not err then
        return nil
    end
    local p = err:match("at position (%-?%d+)") or err:match("position (%-?%d+)") or err:match("bad argument #(%d+)")
    p = tonumber(p)
    if p and p < 0 then
        p = n + 1 + p
    end
    return p
end

-- The counts to use: sorted, at most `most` of them, none above 16.
local PROBE = 24
local function counts_of(f)
    local none = {}
    local err0 = call(f, none, none, 0)
    local told = read_count_error(err0)
    if told and told.counts then
        return told.counts
    end
    local min = told and told.min or 0
    local max = told and told.max
    if not max then
        local values, labels = {}, {}
        for i = 1, PROBE do
            values[i] = nil
            labels[i] = "nil"
        end
        local err = call(f, values, labels, PROBE)
        local again = read_count_error(err)
        if again and again.counts then
            return again.counts
        end
        max = again and again.max
        if not max then
            local p = position_in(err0, 0)
            max = math.max(min, p or 0, 4)
        end
    end
    local list = {}
    for c = min, math.min(max, 16) do
        list[#list + 1] = c
    end
    return list
end

-- The plan of one function: its counts and the values its positions take.
local function learn(f)
    local counts = counts_of(f)
    table.sort(counts)
    local top = counts[#counts] or 0
    local fill, fill_labels = {}, {}
    for i = 1, top do
        fill[i] = 1
        fill_labels[i] = "1"
    end
    -- A position whose error names it, or an object ref error while it
    -- holds 1, takes the first plausible value that changes the error.
    for q = 1, top do
        local err = call(f, fill, fill_labels, top)
        if not err then
            break
        end
        if position_in(err, top) == q or err:find("ref 0x1 ", 1, true) then
            local tries = {object_asked(err)}
            for _, alt in ipairs(plausible) do
                tries[#tries + 1] = alt
            end
            local i = 1
            while tries[i] and i <= 12 do
                local alt = tries[i]
                i = i + 1
                local values, labels = {unpack(fill, 1, top)}, {unpack(fill_labels, 1, top)}
                values[q], labels[q] = alt[2], alt[1]
                local e = call(f, values, labels, top)
                -- An object of the class asked for is tried next.
                local asked = object_asked(e)
                if asked and asked[1] ~= alt[1] then
                    table.insert(tries, i, asked)
                elseif e ~= err and position_in(e, top) ~= q then
                    fill[q], fill_labels[q] = alt[2], alt[1]
                    break
                end
            end
        end
    end
    return counts, top, fill, fill_labels
end

-- The shapes for one position: all of them, or a seeded sample.
local function shape_indices()
    local out = {}
    if sample <= 0 or sample >= #shapes then
        for i = 1, #shapes do
            out[i] = i
        end
        return out
    end
    local order = {}
    for i = 1, #shapes do
        order[i] = i
    end
    for i = #order, 2, -1 do
        local j = math.random(i)
        order[i], order[j] = order[j], order[i]
    end
    for i = 1, sample do
        out[i] = order[i]
    end
    return out
end

-- Every call of one function, as a list of {values, labels, n}.
local function plan(f)
    local counts, top, fill, fill_labels = learn(f)
    local out = {}
    local function add(values, labels, n)
        out[#out + 1] = {values, labels, n}
    end
    for p = 1, top do
        local least
        for _, c in ipairs(counts) do
            if c >= p then
                least = c
                break
            end
        end
        for _, si in ipairs(shape_indices()) do
            local s = shapes[si]
            if s[2] == NONE then
                add(fill, fill_labels, p - 1)
            else
                for _, n in ipairs(least == top and {top} or {least, top}) do
                    local values, labels = {unpack(fill, 1, n)}, {unpack(fill_labels, 1, n)}
                    values[p], labels[p] = s[2], s[1]
                    add(values, labels, n)
                end
            end
        end
    end
    -- Every position at once.
    if top > 1 then
        for _, si in ipairs(shape_indices()) do
            local s = shapes[si]
            if s[2] ~= NONE then
                local values, labels = {}, {}
                for i = 1, top do
                    values[i], labels[i] = s[2], s[1]
                end
                add(values, labels, top)
            end
        end
    end
    return out
end

-- ------------------------------------------------------------------ frames
local at_function, pending, at_call = 0, nil, 1
local finished = false
local frame = 0

return function(where)
    if finished then
        return
    end
    frame = frame + 1
    local t0 = gettime()
    repeat
        if not pending or at_call > #pending then
            if pending then
                say("SWEEP RETURNED " .. function_returned .. " of " .. function_calls .. " " .. pending.f.name)
            end
            function_calls, function_returned = 0, 0
            at_function = at_function + 1
            local f = functions[at_function]
            if not f then
                finished = true
                say("SWEEP DONE " .. calls .. " calls in " .. frame .. " frames")
                log:close()
                qvk.os.exit(false, false)
                return
            end
            say("SWEEP FUNCTION " .. at_function .. " " .. f.name)
            pending = plan(f)
            pending.f = f
            at_call = 1
        else
            local c = pending[at_call]
            at_call = at_call + 1
            call(pending.f, c[1], c[2], c[3])
        end
    until gettime() - t0 > budget
    say("SWEEP FRAME " .. frame .. (where and " " .. where or ""))
end
