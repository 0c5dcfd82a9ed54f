-- The row sweep, run as the program's main script by
-- tests/lua/row_sweep_end_to_end_test.cpp (and scripts/row_sweep.sh).
-- Every module class the program can make is made under a layer, which
-- draws it; then its rows are set to the values at their ends, the layer
-- (with the module) updated and drawn after each:
--   - each row in turn, from the module's defaults, its value given back
--     after: its minimum and maximum, 0, -1, 2^31 - 1, -2^31; NaN and the
--     infinities for a real row; "" and a text of 100,000 bytes for a text
--     row; a name the row does not know for a symbolic or reference row;
--   - each row in turn again, the module drawn through its layer's own
--     multiple node (its copies);
--   - each of those values given to every row at once, one row after the
--     other, first to last and then last to first, each pass on a fresh
--     module: what one row's value does with the others' (a grid of the
--     largest size in both directions, a matcher of the largest block).
-- Each step is written to the step log, flushed, before it runs: the last
-- line of the log names the step that ended or stalled the program.
--
-- `dofile` of this file returns the function that the main script calls
-- every frame; each call runs the sweep for a few milliseconds and returns,
-- so that the program draws between the calls. Set before, as globals:
--   ROWS_LOG        the step log's path (written afresh)
--   ROWS_LAYER      the layer that draws the modules
--   ROWS_SEED       the seed of the sample and of the order of the classes
--   ROWS_SAMPLE     kinds of value tried in each row in turn, and to every
--                   row at once (in one way of the seed's): 0 for all of
--                   them, both ways
--   ROWS_MODULES    modules swept (of the seed's order): 0 for all
--   ROWS_LEAVE_OUT  { ["class"] = "reason", ["class.row"] = "reason",
--                   ["*.row"] = "reason", ["class.row@kind"] = "reason" }:
--                   never made, never set, never given that kind of value
--                   (a kind is named as in `kinds` below: "max", "2^31-1";
--                   "max" is 2^31 - 1 too for a row whose maximum is lower)
--   ROWS_ONLY       nil, or a Lua pattern: only the classes it matches
--   ROWS_BUDGET_MS  the sweep's time in each frame
--   ROWS_SHOW       true: after the modules, the other objects the layer's
--                   update and draw reach (see "the show" below)
--   ROWS_TREE       true: then every class of the tree not swept yet, the
--                   program's own objects among them (see "the tree"
--                   below)
-- When every step has run the log's last line is "ROWS DONE <steps>" and
-- the program quits without saving.

local log = assert(io.open(ROWS_LOG, "w"))
local gettime = socket.gettime
local budget = (ROWS_BUDGET_MS or 20) / 1000
local sample = ROWS_SAMPLE or 0
local modules_max = ROWS_MODULES or 0
local leave_out = ROWS_LEAVE_OUT or {}
local layer = ROWS_LAYER
-- A step that takes longer than this is named in the log.
local SLOW_S = 0.5

local function say(line)
    log:write(line, "\n")
    log:flush()
end

say("ROWS SEED " .. tostring(ROWS_SEED) .. " SAMPLE " .. tostring(sample))
math.randomseed(ROWS_SEED or 1)
assert(layer, "no layer to draw the modules")

-- ------------------------------------------------------------- the values
local BIG = string.rep("x", 100000)
local UNKNOWN = "no_such_name_of_the_row_sweep"
local NUMBER_TYPES = {
    int32 = true, uint32 = true, bool = true, fp32 = true, double = true, bit32 = true, timeCode = true,
    symbolic = true, symbolic_zero = true, symbolic_negative = true, class_branch = true,
}
local REAL_TYPES = {fp32 = true, double = true, timeCode = true}
local NAMED_TYPES = {symbolic = true, symbolic_zero = true, symbolic_negative = true, class_branch = true,
    reference = true}
local TEXT_TYPES = {string = true, file_name = true, dir_name = true, reference = true}

-- The kinds of value, in the order they are tried; each gives the value
-- for a row (nil: the kind is not one of the row's).
local kinds = {
    {"min", function(r) return r.number and r.min end},
    {"max", function(r) return r.number and r.max end},
    {"0", function(r) return r.number and 0 end},
    {"-1", function(r) return r.number and -1 end},
    {"2^31-1", function(r) return r.number and 2 ^ 31 - 1 end},
    {"-2^31", function(r) return r.number and -2 ^ 31 end},
    {"NaN", function(r) return r.real and 0 / 0 end},
    {"+inf", function(r) return r.real and 1 / 0 end},
    {"-inf", function(r) return r.real and -1 / 0 end},
    {"\"\"", function(r) return r.text and "" end},
    {"<100000 bytes>", function(r) return r.text and BIG end},
    {"<unknown name>", function(r) return r.named and UNKNOWN end},
}

-- The value of kind ki for row r of the class, unless it is left out. A
-- row left out at its maximum is so at 2^31 - 1 as well when that is past
-- its maximum (the row takes its maximum then).
local function value_for(class, r, ki)
    local row = class .. "." .. r.name .. "@"
    local label = kinds[ki][1]
    if leave_out[row .. label] or (label == "2^31-1" and leave_out[row .. "max"] and r.max and r.max < 2 ^ 31 - 1) then
        return nil
    end
    return kinds[ki][2](r)
end

-- Of the kinds in `list`, all of them or a seeded sample, in their order.
local function sampled(list)
    if sample <= 0 or sample >= #list then
        return list
    end
    local order = {unpack(list)}
    for i = #order, 2, -1 do
        local j = math.random(i)
        order[i], order[j] = order[j], order[i]
    end
    local out = {unpack(order, 1, sample)}
    table.sort(out)
    return out
end

-- The kinds of value that any of the rows takes, for the class.
local function kinds_of(class, rows)
    local out = {}
    for ki = 1, #kinds do
        for _, r in ipairs(rows) do
            if value_for(class, r, ki) ~= nil then
                out[#out + 1] = ki
                break
            end
        end
    end
    return out
end

-- ------------------------------------------------------------ the classes
local classes = {}
local left_out, not_only = 0, 0
do
    local names = qvk.obj.get_class_names()
    table.sort(names)
    for i = #names, 2, -1 do
        local j = math.random(i)
        names[i], names[j] = names[j], names[i]
    end
    for _, name in ipairs(names) do
        if leave_out[name] then
            left_out = left_out + 1
        elseif ROWS_ONLY and not name:find(ROWS_ONLY) then
            not_only = not_only + 1
        else
            classes[#classes + 1] = name
        end
    end
    -- The names of the list that are no class of the program.
    local known = {}
    for _, name in ipairs(names) do
        known[name] = true
    end
    local strays = {}
    for key in pairs(leave_out) do
        local class = key:match("^([^.@]+)")
        if class ~= "*" and not known[class] then
            strays[#strays + 1] = key
        end
    end
    table.sort(strays)
    say("ROWS CLASSES " .. #names .. " LEFT OUT " .. left_out .. " OUTSIDE ROWS_ONLY " .. not_only ..
        " NOT CLASSES " .. #strays .. (#strays > 0 and " " .. table.concat(strays, ",") or ""))
end

-- The rows of a module that a script sets, with what each takes.
local function rows_of(class, m)
    local out = {}
    for _, name in ipairs(param.get_names(m)) do
        local kind = param.get_type(m, name)
        if not leave_out[class .. "." .. name] and not leave_out["*." .. name] and
            (NUMBER_TYPES[kind] or TEXT_TYPES[kind]) then
            local r = {name = name, kind = kind, number = NUMBER_TYPES[kind], real = REAL_TYPES[kind],
                text = TEXT_TYPES[kind], named = NAMED_TYPES[kind]}
            if r.number then
                r.min = param.get_min(m, name)
                r.max = param.get_max(m, name)
            end
            out[#out + 1] = r
        end
    end
    return out
end

-- ------------------------------------------------------------------ steps
local steps = 0
-- The classes whose rows a step swept.
local swept_classes = {}
local module, module_class
local modules_swept = 0

local function make(class)
    steps = steps + 1
    say(steps .. " MAKE " .. class)
    local ok, m = pcall(qvk.obj.create_by_cid, class, nil, layer)
    if not ok or not m then
        return nil
    end
    -- Only a module is drawn by the layer; another class is not swept.
    if not pcall(qvk.layer.set_bdd_external, layer, m) then
        pcall(qvk.obj.delete, m)
        return false
    end
    module, module_class = m, class
    return m
end

local function drop()
    if module then
        steps = steps + 1
        say(steps .. " DELETE " .. module_class)
        pcall(qvk.obj.delete, module)
        module = nil
    end
end

-- On while the tree is swept: each step is given a frame of its own, since
-- the program's own objects are read by the frame itself.
local frame_each_step = false
local frame_now = false

-- Sets one row, then updates and draws the layer with the module.
local function step(r, label, value)
    frame_now = frame_each_step
    steps = steps + 1
    say(steps .. " " .. module_class .. "." .. r.name .. " = " .. label)
    local t0 = gettime()
    pcall(param.set, module, r.name, value)
    for _, f in ipairs({qvk.obj.update, qvk.obj.draw}) do
        local ok, err = pcall(f, layer)
        if not ok then
            say("ROWS LAYER REFUSED " .. tostring(err))
        end
    end
    local took = gettime() - t0
    if took > SLOW_S then
        say(string.format("ROWS SLOW %.2f s %d %s.%s = %s", took, steps, module_class, r.name, label))
    end
end

-- The value a row holds now, to give it back.
local function value_of(r)
    if r.text then
        return param.get_str(module, r.name)
    end
    return param.get(module, r.name)
end

-- Every step of one class, as a list of functions run one a time; a
-- function that gives a list puts those steps next.
local function plan(class)
    local out = {}
    local rows
    out[#out + 1] = function()
        local m = make(class)
        if m then
            modules_swept = modules_swept + 1
            rows = rows_of(class, m)
            swept_classes[class] = true
            say("ROWS CLASS " .. class .. " " .. #rows .. " rows")
        else
            say("ROWS CLASS " .. class .. (m == false and " is no module" or " was not made"))
        end
    end
    -- Each row in turn (the kinds it takes, or a sample of them), given
    -- back after.
    local function each_row()
        local more = {}
        for _, r in ipairs(rows) do
            local before = value_of(r)
            local chosen = sampled(kinds_of(class, {r}))
            for _, ki in ipairs(chosen) do
                local value = value_for(class, r, ki)
                more[#more + 1] = function() step(r, kinds[ki][1], value) end
            end
            if before ~= nil and #chosen > 0 then
                more[#more + 1] = function()
                    steps = steps + 1
                    say(steps .. " " .. module_class .. "." .. r.name .. " BACK")
                    pcall(param.set, module, r.name, before)
                end
            end
        end
        return more
    end
    out[#out + 1] = function()
        if not module then
            return
        end
        return each_row()
    end
    -- Each row in turn again, the module drawn through its layer's own
    -- multiple node (the node's copies on the module's points, or the
    -- module's own copy loops), the switch given back after.
    out[#out + 1] = function()
        if not module then
            return
        end
        local multiple_before = param.get(layer, "use_multiple")
        steps = steps + 1
        say(steps .. " " .. module_class .. " THROUGH THE LAYER'S MULTIPLE NODE")
        pcall(param.set, layer, "use_multiple", 2)
        -- The layer makes its own node at its first update with it; the
        -- node draws copies once its render is Multiple.
        pcall(qvk.obj.update, layer)
        local found, node = pcall(qvk.obj.get_down_by_class, layer, "multiple")
        local render_before = found and node and param.get(node, "render")
        if render_before then
            pcall(param.set, node, "render", 1)
        end
        local more = each_row()
        more[#more + 1] = function()
            steps = steps + 1
            say(steps .. " " .. module_class .. " MULTIPLE NODE BACK")
            if render_before then
                pcall(param.set, node, "render", render_before)
            end
            pcall(param.set, layer, "use_multiple", multiple_before)
        end
        return more
    end
    -- Each kind of value (or a sample of them) to every row at once, on a
    -- fresh module, first to last and last to first (one of the two in a
    -- sample).
    out[#out + 1] = function()
        if not module then
            return
        end
        local more = {}
        for _, ki in ipairs(sampled(kinds_of(class, rows))) do
            local ways = {false, true}
            if sample > 0 then
                ways = {math.random(2) == 2}
            end
            for _, backwards in ipairs(ways) do
                more[#more + 1] = function()
                    drop()
                    if not make(class) then
                        return
                    end
                    say("ROWS ALL " .. kinds[ki][1] .. (backwards and " LAST TO FIRST" or " FIRST TO LAST"))
                    local each = {}
                    local first, last, by = 1, #rows, 1
                    if backwards then
                        first, last, by = #rows, 1, -1
                    end
                    for i = first, last, by do
                        local r = rows[i]
                        local value = value_for(class, r, ki)
                        if value ~= nil then
                            each[#each + 1] = function() step(r, kinds[ki][1], value) end
                        end
                    end
                    return each
                end
            end
        end
        return more
    end
    out[#out + 1] = drop
    return out
end

-- ------------------------------------------------------------- the show
-- After the modules, the objects a show's layer holds beside its module and
-- that its update and draw reach: its own render-state nodes (each switch
-- set to the layer's own node, which the update makes), the show's lights,
-- materials and camera, which its draw takes, what each of those nodes
-- holds, the layer itself, and every deformer class made in turn in the
-- layer's deformer node. A module of points (SHOW_MODULE) is drawn
-- meanwhile, bent by the node. As for a module, each row in turn takes the
-- kinds of value of the sample and is given back after, then each kind goes
-- to every row at once, the rows given back after; the layer is updated and
-- drawn after each step.
local SHOW_MODULE = "bdd_cone"
-- The layer's switches to its own nodes: {row, value}.
local SHOW_SWITCHES = {
    {"use_multiple", 2}, {"use_rendering", 1}, {"use_mapping", 1}, {"use_texturing", 2}, {"use_shading", 2},
    {"use_color", 1}, {"use_lights_switch", 1}, {"use_tex_anim", 2}, {"use_fog", 2}, {"use_model", 1},
    {"use_stencil", 2}, {"clip_plane", 2}, {"use_deformer", 2}, {"trs_1", 2}, {"transfo_three", 2}, {"trs_2", 2},
}
-- The layer's own nodes, by class (the two transforms of the same class
-- are one class).
local SHOW_NODES = {
    "rendering", "multiple", "mapping", "texturing", "shading", "tex_anim", "color", "lights_switch", "fog",
    "model", "stencil", "clip", "def_node", "transfo_trs", "transfo_three",
}

-- The show's nodes of which the layer's draw takes the current one: the
-- lights, the materials and the camera (which takes the layer's transform).
local SHOW_SHARED = {"lights", "materials", "quorvelcam"}

local function kept(name)
    return not leave_out[name] and (not ROWS_ONLY or name:find(ROWS_ONLY) ~= nil)
end

-- The steps of one object's rows, each in turn, then each kind of value to
-- all of them at once, given back after; `again` runs after each giving
-- back (nil: nothing).
local function plan_rows(class, obj, again, alone)
    swept_classes[class] = true
    local rows = rows_of(class, obj)
    say("ROWS CLASS " .. class .. " " .. #rows .. " rows")
    local more = {}
    for _, r in ipairs(rows) do
        more[#more + 1] = function()
            module, module_class = obj, class
            local before = value_of(r)
            local chosen = sampled(kinds_of(class, {r}))
            local each = {}
            for _, ki in ipairs(chosen) do
                local value = value_for(class, r, ki)
                each[#each + 1] = function() step(r, kinds[ki][1], value) end
            end
            if before ~= nil and #chosen > 0 then
                each[#each + 1] = function()
                    steps = steps + 1
                    say(steps .. " " .. class .. "." .. r.name .. " BACK")
                    pcall(param.set, obj, r.name, before)
                    if again then
                        again()
                    end
                end
            end
            return each
        end
    end
    -- Each kind of value (or a sample of them) to every row at once, in
    -- one way (both without a sample), the rows given back after, the last
    -- first.
    for _, ki in ipairs(alone and {} or sampled(kinds_of(class, rows))) do
        local ways = {false, true}
        if sample > 0 then
            ways = {math.random(2) == 2}
        end
        for _, backwards in ipairs(ways) do
            more[#more + 1] = function()
                module, module_class = obj, class
                say("ROWS ALL " .. kinds[ki][1] .. (backwards and " LAST TO FIRST" or " FIRST TO LAST"))
                local each, befores = {}, {}
                local first, last, by = 1, #rows, 1
                if backwards then
                    first, last, by = #rows, 1, -1
                end
                for i = first, last, by do
                    local r = rows[i]
                    local value = value_for(class, r, ki)
                    if value ~= nil then
                        each[#each + 1] = function()
                            befores[#befores + 1] = {r, value_of(r)}
                            step(r, kinds[ki][1], value)
                        end
                    end
                end
                each[#each + 1] = function()
                    steps = steps + 1
                    say(steps .. " " .. class .. " ALL BACK")
                    for i = #befores, 1, -1 do
                        if befores[i][2] ~= nil then
                            pcall(param.set, obj, befores[i][1].name, befores[i][2])
                        end
                    end
                    if again then
                        again()
                    end
                end
                return each
            end
        end
    end
    more[#more + 1] = function() module = nil end
    return more
end

local function plan_show()
    local out = {}
    local shown, switches_before = nil, {}
    local deformers = {}
    for _, name in ipairs(qvk.obj.get_class_names()) do
        if name:find("^def_") and name ~= "def_node" then
            deformers[#deformers + 1] = name
        end
    end
    table.sort(deformers)
    for i = #deformers, 2, -1 do
        local j = math.random(i)
        deformers[i], deformers[j] = deformers[j], deformers[i]
    end
    local function draw_with()
        if shown then
            pcall(qvk.layer.set_bdd_external, layer, shown)
        end
    end
    -- The module drawn, the switches to the layer's own nodes, the nodes
    -- made by an update.
    out[#out + 1] = function()
        steps = steps + 1
        say(steps .. " SHOW " .. SHOW_MODULE)
        local ok, m = pcall(qvk.obj.create_by_cid, SHOW_MODULE, nil, layer)
        shown = ok and m or nil
        draw_with()
        for _, s in ipairs(SHOW_SWITCHES) do
            switches_before[#switches_before + 1] = {s[1], param.get(layer, s[1])}
            pcall(param.set, layer, s[1], s[2])
        end
        pcall(qvk.obj.update, layer)
        pcall(qvk.obj.draw, layer)
        local found, targets, seen = {}, {}, {}
        for _, class in ipairs(SHOW_NODES) do
            local node = qvk.obj.get_branch_by_class_no_error(layer, class)
            found[#found + 1] = class .. (node and "" or " (none)")
            targets[#targets + 1] = {class, node}
            seen[class] = true
        end
        -- The show's nodes that the layer's draw takes as they are (its
        -- lights and materials), the first of each class.
        for _, class in ipairs(SHOW_SHARED) do
            local ok, node = pcall(qvk.obj.find_first_by_class_name, class)
            node = ok and node or nil
            found[#found + 1] = class .. (node and "" or " (none)")
            targets[#targets + 1] = {class, node}
            seen[class] = true
        end
        say("ROWS SHOW NODES " .. table.concat(found, ", "))
        -- What those nodes hold (a texturing's units, ...), one of each
        -- class; the deformer node's are the deformers, swept below.
        local held = {}
        for _, t in ipairs({unpack(targets)}) do
            if t[2] and t[1] ~= "def_node" then
                for _, child in ipairs(qvk.obj.get_branches(t[2])) do
                    local class = qvk.obj.get_class(child)
                    if class and not seen[class] then
                        seen[class] = true
                        targets[#targets + 1] = {class, child}
                        held[#held + 1] = class .. " (of " .. t[1] .. ")"
                    end
                end
            end
        end
        say("ROWS SHOW HELD " .. (#held > 0 and table.concat(held, ", ") or "none"))
        -- The layer's own nodes and what they hold, then the layer.
        local more = {}
        for _, t in ipairs(targets) do
            local class, node = t[1], t[2]
            if kept(class) then
                more[#more + 1] = function()
                    say("ROWS START " .. class)
                    if node then
                        return plan_rows(class, node)
                    end
                    say("ROWS CLASS " .. class .. " was not made")
                end
            end
        end
        return more
    end
    if kept("layer") then
        out[#out + 1] = function()
            say("ROWS START layer")
            -- A row given back gives the layer its swept module again (the
            -- class row chooses another).
            return plan_rows("layer", layer, draw_with)
        end
    end
    -- Each deformer class in the layer's deformer node.
    for _, class in ipairs(deformers) do
        if kept(class) then
            out[#out + 1] = function()
                say("ROWS START " .. class)
                steps = steps + 1
                say(steps .. " MAKE " .. class)
                local node = qvk.obj.get_branch_by_class_no_error(layer, "def_node")
                local ok, d = pcall(qvk.obj.create_by_cid, class, nil, node)
                if not node or not ok or not d then
                    say("ROWS CLASS " .. class .. " was not made")
                    return
                end
                -- A deformer comes inactive: its rows are swept at work.
                pcall(param.set, d, "active", true)
                local more = plan_rows(class, d)
                more[#more + 1] = function()
                    steps = steps + 1
                    say(steps .. " DELETE " .. class)
                    pcall(qvk.obj.delete, d)
                end
                return more
            end
        end
    end
    out[#out + 1] = function()
        for _, s in ipairs(switches_before) do
            pcall(param.set, layer, s[1], s[2])
        end
        if shown then
            pcall(qvk.obj.delete, shown)
        end
        module = nil
    end
    return out
end

-- ------------------------------------------------------------- the tree
-- After the show, the first object of every class of the tree that no step
-- swept yet: the program's own objects (the overlay, the preferences, the
-- multiple screen, the application and its masters, ...) and whatever the
-- show holds besides; each row alone at each kind of value of the sample,
-- given back after, each step given a frame of its own.

local function plan_tree()
    local out = {}
    local root = qvk.obj.get_by_id(1)
    local firsts, order = {}, {}
    local stack = {root}
    while #stack > 0 do
        local obj = table.remove(stack)
        local class = qvk.obj.get_class(obj)
        if class and not firsts[class] then
            firsts[class] = obj
            order[#order + 1] = class
        end
        local children = qvk.obj.get_branches(obj) or {}
        for i = #children, 1, -1 do
            stack[#stack + 1] = children[i]
        end
    end
    table.sort(order)
    local left = {}
    for _, class in ipairs(order) do
        if not swept_classes[class] and kept(class) then
            left[#left + 1] = class
        end
    end
    say("ROWS TREE " .. #order .. " classes, " .. #left .. " not swept yet: " .. table.concat(left, ","))
    out[#out + 1] = function() frame_each_step = true end
    for _, class in ipairs(left) do
        out[#out + 1] = function()
            say("ROWS START " .. class)
            local ok, valid = pcall(qvk.obj.is_ref_no_error, firsts[class])
            if not ok or not valid then
                say("ROWS CLASS " .. class .. " is gone")
                return
            end
            return plan_rows(class, firsts[class], nil, true)
        end
    end
    out[#out + 1] = function()
        frame_each_step = false
        module = nil
    end
    return out
end

-- ------------------------------------------------------------------ frames
local at_class, pending, at_step = 0, nil, 1
local show_planned = not ROWS_SHOW
local tree_planned = not ROWS_TREE
local finished = false
local frame = 0

return function()
    if finished then
        return
    end
    frame = frame + 1
    local t0 = gettime()
    repeat
        if not pending or at_step > #pending then
            at_class = at_class + 1
            local class = classes[at_class]
            if modules_max > 0 and modules_swept >= modules_max then
                class = nil
            end
            if not class and not show_planned then
                show_planned = true
                say("ROWS START SHOW")
                pending = plan_show()
                at_step = 1
            elseif not class and not tree_planned then
                tree_planned = true
                say("ROWS START TREE")
                pending = plan_tree()
                at_step = 1
            elseif not class then
                finished = true
                say("ROWS DONE " .. steps .. " steps, " .. modules_swept .. " modules in " .. frame .. " frames")
                log:close()
                qvk.os.exit(false, false)
                return
            else
                say("ROWS START " .. at_class .. " " .. class)
                pending = plan(class)
                at_step = 1
            end
        else
            local f = pending[at_step]
            at_step = at_step + 1
            local more = f()
            -- A step that plans more puts them next.
            if type(more) == "table" then
                for i = #more, 1, -1 do
                    table.insert(pending, at_step, more[i])
                end
            end
        end
    until gettime() - t0 > budget or frame_now
    frame_now = false
    say("ROWS FRAME " .. frame .. string.format(" %.3f s", gettime() - t0))
end
