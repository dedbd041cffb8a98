// The built-in function table of the brain language: 340 entries in their fixed order.
// Each row: X(mark1, name, argument count, mark2, family, handler, status, arguments, text).
//   mark1, mark2  the two digits of the descriptor text ("1|abs|1|0|"); nothing reads them
//   handler       the handler routine is brain::fn_<handler>; aliases name the same handler
//   status        built: fn_<handler> exists and is called; pending: the family's handlers are
//                 not written yet and the row calls brain::pending_handler (returns 0)
//   arguments     the argument names as a brain writes them ("e, t"): e, t, e1, e2, from, to,
//                 parent, camera are elements; the rest are numbers
//   text          what the function does or returns, with units, for `zuvel brain functions` and
//                 docs/brain-reference.md (aliases carry the same text)
// To bring a pending handler in: define `int32_t fn_<handler>(const CallRegs&)` in namespace
// brain (<family>_functions.cpp in the family's own folder) and change the status of its
// rows to built. Nothing else changes: stubs, compiler and interpreter follow the table.
#pragma once

// Expands to one X(...) per row with nothing between rows, so the X a user passes must supply its
// own commas or semicolons. The name is a string while the handler is a bare token, because
// 3dbg_color_set starts with a digit and becomes a valid identifier only once pasted, as
// fn_3dbg_color_set. Aliases repeat a handler (credits and score both give credits), so an X that
// emits one definition per handler would define it twice; repeated declarations are harmless. Each
// row but the last needs its trailing backslash, and a // comment inside the list would swallow
// all rows after it.
#define ZUVEL_BRAIN_FUNCTIONS(X) \
  X(1, "local",                    2, 0, locals,      local,                    built,           \
    "e, n", "brain variable n of e (0 = its first declared variable); 0 when n is not 0 to 127") \
  X(0, "local_set",                3, 0, locals,      local_set,                built,           \
    "e, n, v", "sets brain variable n of e to v; nothing when n is not 0 to 127")               \
  X(1, "register",                 2, 0, locals,      register,                 built,           \
    "e, n", "word n (0 to 255) of e's state record")                                            \
  X(0, "register_set",             3, 0, locals,      register_set,             built,           \
    "e, n, v", "sets word n (0 to 255) of e's state record to v")                               \
  X(1, "global",                   1, 0, globals,     global,                   built,           \
    "n", "global value n (0 to 2047), shared by all brains and kept from level to level")       \
  X(0, "global_add",               2, 0, globals,     global_add,               built,           \
    "n, v", "adds v to global n (n AND 2047)")                                                  \
  X(0, "global_set",               2, 0, globals,     global_set,               built,           \
    "n, v", "sets global n (n AND 2047) to v; in a network game the globals other machines own keep their received values") \
  X(0, "globals_io_set",           2, 0, globals,     globals_io_set,           built,           \
    "first, last", "sets the globals that globals_save( writes and globals_load( reads (each AND 2047)") \
  X(0, "globals_sort",             2, 0, globals,     globals_sort,             built,           \
    "first, last", "sorts globals first to last in ascending order; nothing unless 0 <= first <= last <= 2047") \
  X(1, "position_x",               1, 0, position,    position_x,               built,           \
    "e", "e's position x, in position units, 512000 per metre")                                 \
  X(1, "position_y",               1, 0, position,    position_y,               built,           \
    "e", "e's position y (up), in position units, 512000 per metre")                            \
  X(1, "position_z",               1, 0, position,    position_z,               built,           \
    "e", "e's position z, in position units, 512000 per metre")                                 \
  X(0, "position_x_add",           2, 0, position,    position_x_add,           built,           \
    "e, v", "adds v to e's position x (position units, 512000 per metre)")                      \
  X(0, "position_y_add",           2, 0, position,    position_y_add,           built,           \
    "e, v", "adds v to e's position y (position units, 512000 per metre)")                      \
  X(0, "position_z_add",           2, 0, position,    position_z_add,           built,           \
    "e, v", "adds v to e's position z (position units, 512000 per metre)")                      \
  X(0, "position_x_set",           2, 0, position,    position_x_set,           built,           \
    "e, v", "sets e's position x to v (position units, 512000 per metre)")                      \
  X(0, "position_y_set",           2, 0, position,    position_y_set,           built,           \
    "e, v", "sets e's position y to v (position units, 512000 per metre)")                      \
  X(0, "position_z_set",           2, 0, position,    position_z_set,           built,           \
    "e, v", "sets e's position z to v (position units, 512000 per metre)")                      \
  X(0, "position_copy",            2, 0, position,    position_copy,            built,           \
    "from, to", "copies the position x, y, z of from into to")                                  \
  X(0, "random_position_xz",       5, 0, position,    random_position_xz,       built,           \
    "e, x1, x2, z1, z2", "puts e at a random x in x1..x2 and z in z1..z2 (position units); x1 when x1 >= x2, z1 likewise") \
  X(1, "rotation_x",               1, 0, rotation,    rotation_x,               built,           \
    "e", "e's pitch (about x) in angle units (512 per degree), read as 0 to 184319")            \
  X(1, "rotation_y",               1, 0, rotation,    rotation_y,               built,           \
    "e", "e's heading (about y) in angle units (512 per degree), read as 0 to 184319")          \
  X(1, "rotation_z",               1, 0, rotation,    rotation_z,               built,           \
    "e", "e's roll (about z) in angle units (512 per degree), read as 0 to 184319")             \
  X(0, "rotation_x_add",           2, 0, rotation,    rotation_x_add,           built,           \
    "e, a", "adds a to e's rotation x (angle units; not normalised)")                           \
  X(0, "rotation_y_add",           2, 0, rotation,    rotation_y_add,           built,           \
    "e, a", "adds a to e's rotation y (angle units; not normalised)")                           \
  X(0, "rotation_z_add",           2, 0, rotation,    rotation_z_add,           built,           \
    "e, a", "adds a to e's rotation z (angle units; not normalised)")                           \
  X(0, "rotation_x_set",           2, 0, rotation,    rotation_x_set,           built,           \
    "e, a", "sets e's rotation x to a (angle units)")                                           \
  X(0, "rotation_y_set",           2, 0, rotation,    rotation_y_set,           built,           \
    "e, a", "sets e's rotation y to a (angle units)")                                           \
  X(0, "rotation_z_set",           2, 0, rotation,    rotation_z_set,           built,           \
    "e, a", "sets e's rotation z to a (angle units)")                                           \
  X(0, "rotation_copy",            2, 0, rotation,    rotation_copy,            built,           \
    "from, to", "copies the rotation of from into to, plus from's child rotation offset when it is valid this tick") \
  X(1, "velocity_x",               1, 0, velocity,    velocity_x,               built,           \
    "e", "e's velocity x, in position units per tick")                                          \
  X(1, "velocity_y",               1, 0, velocity,    velocity_y,               built,           \
    "e", "e's velocity y, in position units per tick")                                          \
  X(1, "velocity_z",               1, 0, velocity,    velocity_z,               built,           \
    "e", "e's velocity z, in position units per tick")                                          \
  X(0, "velocity_x_add",           2, 0, velocity,    velocity_x_add,           built,           \
    "e, v", "adds v to e's velocity x (position units per tick)")                               \
  X(0, "velocity_y_add",           2, 0, velocity,    velocity_y_add,           built,           \
    "e, v", "adds v to e's velocity y (position units per tick)")                               \
  X(0, "velocity_z_add",           2, 0, velocity,    velocity_z_add,           built,           \
    "e, v", "adds v to e's velocity z (position units per tick)")                               \
  X(0, "velocity_x_set",           2, 0, velocity,    velocity_x_set,           built,           \
    "e, v", "sets e's velocity x to v (position units per tick)")                               \
  X(0, "velocity_y_set",           2, 0, velocity,    velocity_y_set,           built,           \
    "e, v", "sets e's velocity y to v (position units per tick)")                               \
  X(0, "velocity_z_set",           2, 0, velocity,    velocity_z_set,           built,           \
    "e, v", "sets e's velocity z to v (position units per tick)")                               \
  X(0, "velocity_copy",            2, 0, velocity,    velocity_copy,            built,           \
    "from, to", "copies the velocity x, y, z of from into to")                                  \
  X(1, "spin_x",                   1, 0, spin,        spin_x,                   built,           \
    "e", "e's spin about x, in angle units per tick")                                           \
  X(1, "spin_y",                   1, 0, spin,        spin_y,                   built,           \
    "e", "e's spin about y, in angle units per tick")                                           \
  X(1, "spin_z",                   1, 0, spin,        spin_z,                   built,           \
    "e", "e's spin about z, in angle units per tick")                                           \
  X(0, "spin_x_add",               2, 0, spin,        spin_x_add,               built,           \
    "e, v", "adds v to e's spin x (angle units per tick)")                                      \
  X(0, "spin_y_add",               2, 0, spin,        spin_y_add,               built,           \
    "e, v", "adds v to e's spin y (angle units per tick)")                                      \
  X(0, "spin_z_add",               2, 0, spin,        spin_z_add,               built,           \
    "e, v", "adds v to e's spin z (angle units per tick)")                                      \
  X(0, "spin_x_set",               2, 0, spin,        spin_x_set,               built,           \
    "e, v", "sets e's spin x to v (angle units per tick)")                                      \
  X(0, "spin_y_set",               2, 0, spin,        spin_y_set,               built,           \
    "e, v", "sets e's spin y to v (angle units per tick)")                                      \
  X(0, "spin_z_set",               2, 0, spin,        spin_z_set,               built,           \
    "e, v", "sets e's spin z to v (angle units per tick)")                                      \
  X(0, "spin_copy",                2, 0, spin,        spin_copy,                built,           \
    "from, to", "copies the spin x, y, z of from into to")                                      \
  X(1, "credits",                  1, 0, credits,     credits,                  built,           \
    "e", "e's credits (score) counter")                                                         \
  X(1, "score",                    1, 0, credits,     credits,                  built,           \
    "e", "e's credits (score) counter")                                                         \
  X(0, "credits_add",              2, 0, credits,     credits_add,              built,           \
    "e, v", "adds v to e's credits (score)")                                                    \
  X(0, "score_add",                2, 0, credits,     credits_add,              built,           \
    "e, v", "adds v to e's credits (score)")                                                    \
  X(0, "credits_set",              2, 0, credits,     credits_set,              built,           \
    "e, v", "sets e's credits (score) to v")                                                    \
  X(0, "score_set",                2, 0, credits,     credits_set,              built,           \
    "e, v", "sets e's credits (score) to v")                                                    \
  X(1, "pocket",                   2, 0, pocket,      pocket,                   built,           \
    "e, n", "pocket byte n of e, 0 to 255: small per-element storage any brain can read")       \
  X(0, "pocket_add",               3, 0, pocket,      pocket_add,               built,           \
    "e, n, v", "adds v to pocket byte n of e, modulo 256")                                      \
  X(0, "pocket_set",               3, 0, pocket,      pocket_set,               built,           \
    "e, n, v", "sets pocket byte n of e to the low 8 bits of v")                                \
  X(1, "signal",                   2, 0, pocket,      signal,                   built,           \
    "e, mask", "e's signal bits AND mask: non-zero when one of the mask's signals is set")      \
  X(0, "signal_set",               2, 0, pocket,      signal_set,               built,           \
    "e, mask", "sets the mask's bits in e's signal word")                                       \
  X(0, "signal_reset",             2, 0, pocket,      signal_reset,             built,           \
    "e, mask", "clears the mask's bits among bits 0 to 27 of e's signal word (and those of bits 28 to 31 the mask lacks)") \
  X(1, "state",                    2, 0, pocket,      state,                    built,           \
    "e, mask", "e's flag word AND mask (bit 0 on); 0 for no element")                           \
  X(0, "state_set",                2, 0, pocket,      state_set,                built,           \
    "e, mask", "sets the mask's bits in e's flag word")                                         \
  X(0, "state_reset",              2, 0, pocket,      state_reset,              built,           \
    "e, mask", "clears the mask's bits among bits 0 to 27 of e's flag word (and those of bits 28 to 31 the mask lacks)") \
  X(1, "element_id",               1, 0, identity,    element_id,               built,           \
    "e", "e's id: the channel mask that nearest_element, element_find and the like test")       \
  X(0, "element_id_set",           2, 0, identity,    element_id_set,           built,           \
    "e, v", "sets e's id (channel mask) to v")                                                  \
  X(1, "element_index",            2, 0, identity,    element_index,            built,           \
    "e, n", "the element n places after e (n may be negative)")                                 \
  X(1, "first_element",            0, 0, identity,    first_element,            built,           \
    "", "element 0 of the project")                                                             \
  X(1, "last_element",             0, 0, identity,    last_element,             built,           \
    "", "the last element of the project")                                                      \
  X(1, "nearest_element",          2, 0, identity,    nearest_element,          built,           \
    "e, mask", "the nearest element other than e that is on and whose id AND mask is not 0; 0 when none") \
  X(1, "random_element",           1, 0, identity,    random_element,           built,           \
    "e", "a random element other than e that is on and has any id bit set; 0 when none")        \
  X(1, "timer",                    1, 0, identity,    timer,                    built,           \
    "e", "how many times e's brain has run (its run counter; one per tick while on)")           \
  X(0, "timer_set",                2, 0, identity,    timer_set,                built,           \
    "e, v", "sets e's run counter to v")                                                        \
  X(1, "radius",                   1, 0, identity,    radius,                   built,           \
    "e", "e's radius, in position units")                                                       \
  X(1, "radius_max",               1, 0, identity,    radius_max,               built,           \
    "e", "e's largest radius, in position units")                                               \
  X(1, "dimension_abs",            2, 0, identity,    dimension_abs,            built,           \
    "e, n", "absolute extent of e's box in position units: n 1, 2, 3 max x, y, z; 4, 5, 6 min x, y, z") \
  X(1, "bottom",                   1, 0, identity,    bottom,                   built,           \
    "e", "depth of e's lowest point below its origin after scale and pitch/roll (position units); 2147483647 unless e is a .v3d or .a3d model") \
  X(1, "type",                     1, 0, identity,    type,                     built,           \
    "e", "kind of e's aspect: 0 camera, 1 shape .a3d, 2 flat shape, 3 sprite, 4 frame, 5 background, 6 counter, 7 track, 8 light, 9 visual .v3d, 10 boundary .m3d, -1 other") \
  X(1, "sum",                      2, 0, arithmetic,  sum,                      built,           \
    "a, b", "a + b (wrapping at 32 bits)")                                                      \
  X(1, "subtract",                 2, 0, arithmetic,  subtract,                 built,           \
    "a, b", "a - b (wrapping at 32 bits)")                                                      \
  X(1, "multiply",                 2, 0, arithmetic,  multiply,                 built,           \
    "a, b", "a * b (low 32 bits)")                                                              \
  X(1, "divide",                   2, 0, arithmetic,  divide,                   built,           \
    "a, b", "a / b truncated toward zero; 2147483647 when b is 0")                              \
  X(1, "absolute_value",           1, 0, arithmetic,  absolute_value,           built,           \
    "a", "|a|, the absolute value")                                                             \
  X(1, "abs",                      1, 0, arithmetic,  absolute_value,           built,           \
    "a", "|a|, the absolute value")                                                             \
  X(1, "between",                  3, 0, arithmetic,  between,                  built,           \
    "x, lo, hi", "true (-1) when lo <= x <= hi, else 0")                                        \
  X(1, "limit",                    3, 0, arithmetic,  limit,                    built,           \
    "x, lo, hi", "x clamped to lo..hi")                                                         \
  X(1, "wrap",                     3, 0, arithmetic,  wrap,                     built,           \
    "x, lo, hi", "x wrapped into lo..hi (modulo hi - lo + 1); hi when lo >= hi")                \
  X(1, "random",                   2, 0, arithmetic,  random,                   built,           \
    "a, b", "a random whole number from a to b, both included")                                 \
  X(1, "sin_512",                  1, 0, angles,      sin_512,                  built,           \
    "a", "sine of angle a (angle units) times 512")                                             \
  X(1, "cos_512",                  1, 0, angles,      cos_512,                  built,           \
    "a", "cosine of angle a (angle units) times 512")                                           \
  X(1, "tan_512",                  1, 0, angles,      tan_512,                  built,           \
    "a", "tangent of angle a (angle units) times 512")                                          \
  X(1, "atan_512",                 1, 0, angles,      atan_512,                 built,           \
    "x", "the angle (angle units) whose tangent is x / 512")                                    \
  X(1, "sqrt_512",                 1, 0, angles,      sqrt_512,                 built,           \
    "x", "square root of x, times 512; -2147483648 for a negative x")                           \
  X(1, "engine_get",               0, 0, run_control, engine_get,               built,           \
    "", "the engine settings (quality) word of this run")                                       \
  X(0, "engine_set",               1, 0, run_control, engine_set,               built,           \
    "v", "replaces the engine settings word for the rest of the run and the following levels")  \
  X(1, "exemode",                  1, 0, run_control, exemode,                  built,           \
    "mask", "(1 in a stand-alone game) OR (2 when Reset Global Variables is on), AND mask")     \
  X(0, "exit",                     1, 0, run_control, exit,                     built,           \
    "code", "ends the run after this tick: -2 end screen, -3 leave the program, -4 resume the saved state, n >= 0 go to level n; -1 keeps running") \
  X(0, "pause",                    0, 0, run_control, pause,                    built,           \
    "", "draws the picture, mutes the sound and waits for a key")                               \
  X(0, "save",                     0, 0, run_control, save,                     built,           \
    "", "saves the game state to slot 0 (in a stand-alone game only; elsewhere nothing)")       \
  X(0, "save_x",                   1, 0, run_control, save_x,                   built,           \
    "slot", "saves the game state to the given slot (in a stand-alone game only)")              \
  X(0, "resume",                   0, 0, run_control, resume,                   built,           \
    "", "restores the game state saved in slot 0 (in a stand-alone game only)")                 \
  X(0, "resume_x",                 1, 0, run_control, resume_x,                 built,           \
    "slot", "restores the game state saved in the given slot (in a stand-alone game only)")     \
  X(0, "execute",                  1, 0, run_control, execute,                  built,           \
    "e", "runs e's brain now, then goes on with this one")                                      \
  X(0, "push",                     1, 0, run_control, push,                     built,           \
    "e", "pushes e's position, rotation, velocity and spin on the shared motion stack (128 entries)") \
  X(0, "pop",                      1, 0, run_control, pop,                      built,           \
    "e", "takes the top of the motion stack into e's position, rotation, velocity and spin")    \
  X(0, "flash",                    1, 0, run_control, flash,                    built,           \
    "c", "fills the whole screen with palette colour c (0 to 255) at once")                     \
  X(1, "year",                     0, 0, date_time,   year,                     built,           \
    "", "the current year, four digits")                                                        \
  X(1, "month",                    0, 0, date_time,   month,                    built,           \
    "", "the current month, 1 to 12")                                                           \
  X(1, "day",                      0, 0, date_time,   day,                      built,           \
    "", "the current day of the month, 1 to 31")                                                \
  X(1, "hour",                     0, 0, date_time,   hour,                     built,           \
    "", "the current local hour, 0 to 23")                                                      \
  X(1, "minute",                   0, 0, date_time,   minute,                   built,           \
    "", "the current minute, 0 to 59")                                                          \
  X(1, "second",                   0, 0, date_time,   second,                   built,           \
    "", "the current second, 0 to 59")                                                          \
  X(1, "input_b",                  1, 0, ports,       input_b,                  built,           \
    "port", "the byte read from a hardware I/O port; always 0 on this platform")                \
  X(1, "input_w",                  1, 0, ports,       input_w,                  built,           \
    "port", "the 16-bit word read from a hardware I/O port; always 0 on this platform")         \
  X(1, "input_d",                  1, 0, ports,       input_d,                  built,           \
    "port", "the 32-bit value read from a hardware I/O port; always 0 on this platform")        \
  X(0, "output_b",                 2, 0, ports,       output_b,                 built,           \
    "port, v", "writes v as a byte to a hardware I/O port; does nothing on this platform")      \
  X(0, "output_w",                 2, 0, ports,       output_w,                 built,           \
    "port, v", "writes v as a 16-bit word to a hardware I/O port; does nothing on this platform") \
  X(0, "output_d",                 2, 0, ports,       output_d,                 built,           \
    "port, v", "writes v as a 32-bit value to a hardware I/O port; does nothing on this platform") \
  X(0, "attract",                  3, 0, motion,      attract,                  built,           \
    "e, t, k", "pulls e's velocity toward t by k (position units per tick, along the largest axis)") \
  X(0, "attract_xz",               3, 0, motion,      attract_xz,               built,           \
    "e, t, k", "as attract, in x and z only")                                                   \
  X(0, "attract_y",                3, 0, motion,      attract_y,                built,           \
    "e, t, k", "adds k or -k to e's velocity y toward t's height")                              \
  X(0, "attract_xr",               3, 0, motion,      attract_xr,               built,           \
    "e, a, k", "spins e toward angle a about x: spin x += k or -= k (angle units)")             \
  X(0, "attract_yr",               3, 0, motion,      attract_yr,               built,           \
    "e, a, k", "spins e toward angle a about y: spin y += k or -= k (angle units)")             \
  X(0, "attract_zr",               3, 0, motion,      attract_zr,               built,           \
    "e, a, k", "spins e toward angle a about z: spin z += k or -= k (angle units)")             \
  X(0, "lift",                     3, 0, motion,      lift,                     built,           \
    "e, k, m", "aerodynamic lift on e with lift factor k and stall angle m (angle units); returns the lift") \
  X(0, "steer",                    3, 0, motion,      steer,                    built,           \
    "e, a, grip", "wheeled-vehicle steering: wheels turned by a (angle units), grip 0 no side slide to 512 full slide; returns the signed forward speed") \
  X(0, "orient_straight",          3, 0, motion,      orient_straight,          built,           \
    "e, dx, dy", "points e along its velocity, then adds dx to its pitch and dy to its heading (angle units)") \
  X(1, "oscillate",                3, 0, motion,      oscillate,                built,           \
    "a, rate, phase", "a * cos_512(rate * tick count + phase) / 512: a wave of amplitude a")    \
  X(0, "attract_point",            5, 0, motion,      attract_point,            built,           \
    "e, x, y, z, k", "as attract, toward the point x, y, z (position units)")                   \
  X(0, "child_pos",                5, 0, motion,      child_pos,                built,           \
    "e, parent, ox, oy, oz", "puts e at the offset ox, oy, oz (position units) in parent's own frame") \
  X(0, "child_rot",                5, 0, motion,      child_rot,                built,           \
    "e, parent, ox, oy, oz", "gives e parent's rotation, with the extra offset ox, oy, oz (angle units) drawn this tick") \
  X(0, "follow",                   5, 0, motion,      follow,                   built,           \
    "e, t, dy, dz, k", "moves e toward the point dy above and dz behind t along t's heading; k = 128 closes the gap in one tick") \
  X(1, "inside_area_xz",           5, 0, motion,      inside_area_xz,           built,           \
    "e, x1, x2, z1, z2", "true when x1 <= e's x <= x2 and z1 <= e's z <= z2 (position units)")  \
  X(0, "interpolate",              5, 0, motion,      interpolate,              built,           \
    "x, x1, x2, y1, y2", "y1 + (x - x1) * (y2 - y1) / (x2 - x1): the straight line through two points; 0 when x2 = x1") \
  X(0, "orient_forward",           5, 0, motion,      orient_forward,           built,           \
    "e, dx, dy, k, f", "as orient_straight, but turns toward that heading by spin k with spin friction f; k = 0 turns at once") \
  X(0, "gravity",                  4, 0, motion,      gravity,                  built,           \
    "e, gx, gy, gz", "adds gx, gy, gz to e's velocity (position units per tick)")               \
  X(1, "sight",                    4, 0, motion,      sight,                    built,           \
    "e, t, range, factor", "1 when t is on e's line of sight within range (position units), t's radius widened by factor / 128; -1 when not") \
  X(1, "angle",                    2, 0, motion,      angle,                    built,           \
    "p, q", "angle (angle units) of the vector (p, q * 1024), less 90 degrees")                 \
  X(1, "direction_xz",             2, 0, motion,      direction_xz,             built,           \
    "e, t", "heading from e toward t (angle units)")                                            \
  X(1, "distance",                 2, 0, motion,      distance,                 built,           \
    "e, t", "distance from e to t, in position units (measured in coarse units)")               \
  X(1, "distance_xz",              2, 0, motion,      distance_xz,              built,           \
    "e, t", "horizontal distance from e to t, in position units (measured in coarse units)")    \
  X(0, "drag",                     2, 0, motion,      drag,                     built,           \
    "e, k", "quadratic air drag on e's velocity with coefficient k")                            \
  X(0, "drag_xz",                  2, 0, motion,      drag_xz,                  built,           \
    "e, k", "quadratic drag on e's velocity x and z")                                           \
  X(0, "drag_y",                   2, 0, motion,      drag_y,                   built,           \
    "e, k", "quadratic drag on e's velocity y")                                                 \
  X(0, "friction",                 2, 0, motion,      friction,                 built,           \
    "e, k", "multiplies e's velocity by k / 512 (512 keeps it, 0 stops)")                       \
  X(0, "friction_xz",              2, 0, motion,      friction_xz,              built,           \
    "e, k", "multiplies e's velocity x and z by k / 512")                                       \
  X(0, "friction_y",               2, 0, motion,      friction_y,               built,           \
    "e, k", "multiplies e's velocity y by k / 512")                                             \
  X(0, "friction_xr",              2, 0, motion,      friction_xr,              built,           \
    "e, k", "multiplies e's spin about x by k / 512")                                           \
  X(0, "friction_yr",              2, 0, motion,      friction_yr,              built,           \
    "e, k", "multiplies e's spin about y by k / 512")                                           \
  X(0, "friction_zr",              2, 0, motion,      friction_zr,              built,           \
    "e, k", "multiplies e's spin about z by k / 512")                                           \
  X(0, "thrust",                   2, 0, motion,      thrust,                   built,           \
    "e, s", "adds s forward (along e's own z axis) to e's velocity (position units per tick)")  \
  X(0, "thrust_xz",                2, 0, motion,      thrust_xz,                built,           \
    "e, s", "adds s along e's heading to its horizontal velocity")                              \
  X(0, "track",                    2, 0, motion,      track,                    built,           \
    "e, t", "turns e to face t (pitch and heading)")                                            \
  X(0, "track_yr",                 2, 0, motion,      track_yr,                 built,           \
    "e, t", "turns e's heading to face t")                                                      \
  X(0, "join",                     2, 0, motion,      join,                     built,           \
    "e, t", "copies e's position, rotation, velocity and spin into t")                          \
  X(0, "join_pos",                 2, 0, motion,      join_pos,                 built,           \
    "e, t", "copies e's position and velocity into t")                                          \
  X(1, "every_tics",               2, 0, motion,      every_tics,               built,           \
    "n, until", "true on every n-th tick (n a power of two) while the tick count is below until") \
  X(1, "factor_512",               2, 0, motion,      factor_512,               built,           \
    "a, b", "a * b / 512 (a result of -1 is given as 0)")                                       \
  X(0, "speed_xz_limit",           2, 0, motion,      speed_xz_limit,           built,           \
    "e, m", "caps e's horizontal speed at m (position units per tick)")                         \
  X(0, "steer_angle_to",           3, 0, motion,      steer_angle_to,           built,           \
    "e, t, m", "the heading change that would face t, clamped to -m..m (angle units); 0 when e or t is off") \
  X(0, "track_smooth",             3, 0, motion,      track_smooth,             built,           \
    "e, t, n", "turns e toward t by 1/2^n of the remaining pitch and heading")                  \
  X(0, "track_yr_smooth",          3, 0, motion,      track_yr_smooth,          built,           \
    "e, t, n", "turns e's heading toward t by 1/2^n of the remaining angle")                    \
  X(0, "boing_x",                  1, 0, motion,      boing_x,                  built,           \
    "e", "bounces e on x: steps back 4 ticks of velocity x, then reverses it")                  \
  X(0, "rebound_x",                1, 0, motion,      boing_x,                  built,           \
    "e", "bounces e on x: steps back 4 ticks of velocity x, then reverses it")                  \
  X(0, "boing_y",                  1, 0, motion,      boing_y,                  built,           \
    "e", "bounces e on y: steps back 4 ticks of velocity y, then reverses it")                  \
  X(0, "rebound_y",                1, 0, motion,      boing_y,                  built,           \
    "e", "bounces e on y: steps back 4 ticks of velocity y, then reverses it")                  \
  X(0, "boing_z",                  1, 0, motion,      boing_z,                  built,           \
    "e", "bounces e on z: steps back 4 ticks of velocity z, then reverses it")                  \
  X(0, "rebound_z",                1, 0, motion,      boing_z,                  built,           \
    "e", "bounces e on z: steps back 4 ticks of velocity z, then reverses it")                  \
  X(0, "spin_update",              1, 0, motion,      spin_update,              built,           \
    "e", "adds e's spin to its rotation: call once a tick to turn")                             \
  X(0, "velocity_update",          1, 0, motion,      velocity_update,          built,           \
    "e", "adds e's velocity to its position: call once a tick to move")                         \
  X(1, "speed",                    1, 0, motion,      speed,                    built,           \
    "e", "e's speed (length of its velocity), position units per tick")                         \
  X(1, "speed_xz",                 1, 0, motion,      speed_xz,                 built,           \
    "e", "e's horizontal speed, position units per tick")                                       \
  X(1, "speed_lz",                 1, 0, motion,      speed_lz,                 built,           \
    "e", "e's forward speed along its own z axis, position units per tick")                     \
  X(1, "velocity",                 1, 0, motion,      velocity,                 built,           \
    "e", "e's speed in coarse units (position units / 512) per tick")                           \
  X(1, "velocity_xz",              1, 0, motion,      velocity_xz,              built,           \
    "e", "e's horizontal speed in coarse units per tick")                                       \
  X(0, "speed_set",                2, 0, motion,      speed_set,                built,           \
    "e, s", "sets e's velocity to s forward along its own z axis")                              \
  X(0, "velocity_set",             2, 0, motion,      speed_set,                built,           \
    "e, s", "sets e's velocity to s forward along its own z axis")                              \
  X(0, "speed_xz_set",             2, 0, motion,      speed_xz_set,             built,           \
    "e, s", "sets e's horizontal velocity to s along its heading; velocity y unchanged")        \
  X(1, "velocity_set_xz",          2, 0, motion,      speed_xz_set,             built,           \
    "e, s", "sets e's horizontal velocity to s along its heading; velocity y unchanged")        \
  X(1, "above_ground_level",       1, 0, ground,      above_ground_level,       built,           \
    "e", "height of e above the ground under it (position units)")                              \
  X(1, "agl",                      1, 0, ground,      above_ground_level,       built,           \
    "e", "height of e above the ground under it (position units)")                              \
  X(1, "aglevel",                  1, 0, ground,      above_ground_level,       built,           \
    "e", "height of e above the ground under it (position units)")                              \
  X(1, "ground_level",             1, 0, ground,      ground_level,             built,           \
    "e", "height of the ground (boundary map or ground shape) under e (position units)")        \
  X(1, "ground_slope",             1, 0, ground,      ground_slope,             built,           \
    "e", "steepness of the ground under e; 0 when flat")                                        \
  X(1, "ground_color",             1, 0, ground,      ground_color,             built,           \
    "e", "colour of the ground grid under e")                                                   \
  X(0, "ground_set",               1, 0, ground,      ground_set,               built,           \
    "e", "makes the boundary e the current boundary")                                           \
  X(1, "over_ground",              2, 0, ground,      over_ground,              built,           \
    "e, dy", "puts e dy above the ground under it and stops its vertical motion")               \
  X(1, "over_ground_g",            3, 0, ground,      over_ground_g,            built,           \
    "e, dy, g", "as over_ground, after pushing e downhill by g")                                \
  X(1, "over_ground_slope",        3, 0, ground,      over_ground_slope,        built,           \
    "e, dy, g", "pushes e downhill by g, then sets its height, pitch and roll to the ground under its four sides") \
  X(0, "boundary_rebound",         2, 0, ground,      boundary_rebound,         built,           \
    "e, margin", "keeps e inside the boundary (or its ground colour) by reflecting its velocity; true when it rebounded") \
  X(0, "ground_color_rebound",     2, 0, ground,      boundary_rebound,         built,           \
    "e, margin", "keeps e inside the boundary (or its ground colour) by reflecting its velocity; true when it rebounded") \
  X(1, "collision",                2, 0, collisions,  collision,                built,           \
    "e, mask", "e's collision bits of this tick AND mask: non-zero when e touches an element of those channels") \
  X(1, "collision_color",          1, 0, collisions,  collision_color,          built,           \
    "c", "true when some pair of elements collided on channel c this tick")                     \
  X(1, "collision_list",           3, 0, collisions,  collision_list,           built,           \
    "first, count, step", "the collision bits of elements first, first + step, ... ORed together; 0 when step is 0") \
  X(1, "collision_range",          3, 0, collisions,  collision_range,          built,           \
    "e1, e2, mask", "the collision bits of elements e1 to e2 ORed together, AND mask")          \
  X(1, "collision_map",            2, 0, collisions,  collision_map,            built,           \
    "e1, e2", "the collision channel of the pair e1, e2 (0 to 255; 0 = no collision)")          \
  X(0, "collision_map_set",        3, 0, collisions,  collision_map_set,        built,           \
    "e1, e2, k", "sets the collision channel of the pair e1, e2 to k (0 to 11)")                \
  X(1, "collision_check",          2, 0, collisions,  collision_check,          built,           \
    "e1, e2", "true when e1 and e2 touch now, whatever their flags and the map")                \
  X(0, "collisions_on",            1, 0, collisions,  collisions_on,            built,           \
    "e", "lets e collide")                                                                      \
  X(0, "collisions_off",           1, 0, collisions,  collisions_off,           built,           \
    "e", "stops e colliding")                                                                   \
  X(0, "box_collisions_on",        1, 0, collisions,  box_collisions_on,        built,           \
    "e", "e uses its box: two elements with box collisions touch only when their turned boxes overlap too") \
  X(0, "box_collisions_off",       1, 0, collisions,  box_collisions_off,       built,           \
    "e", "e collides by its radius alone again")                                                \
  X(0, "on",                       1, 0, collisions,  on,                       built,           \
    "e", "switches e on: its brain runs, it shows its first frame and starts its sound")        \
  X(0, "off",                      1, 0, collisions,  off,                      built,           \
    "e", "switches e off: its brain stops and its sound stops (unless single-play)")            \
  X(0, "show",                     1, 0, collisions,  show,                     built,           \
    "e", "makes e visible")                                                                     \
  X(0, "hide",                     1, 0, collisions,  hide,                     built,           \
    "e", "makes e invisible")                                                                   \
  X(1, "status",                   1, 0, collisions,  status,                   built,           \
    "e", "1 when e is on, else 0")                                                              \
  X(1, "inside_volume",            1, 0, collisions,  inside_volume,            built,           \
    "e", "true when e's position is inside the current volume")                                 \
  X(0, "volume_set",               1, 0, collisions,  volume_set,               built,           \
    "e", "makes boundary element e the current volume")                                         \
  X(1, "rebound_yr_factor",        1, 0, collisions,  rebound_yr_factor,        built,           \
    "f", "sets the divisor of rebound_yr (250 at start; never 0)")                              \
  X(1, "on_list",                  3, 0, collisions,  on_list,                  built,           \
    "first, count, step", "switches on the first element that is off among first, first + step, ... and returns it; 0 when all are on") \
  X(1, "on_range",                 2, 0, collisions,  on_range,                 built,           \
    "e1, e2", "switches on the first element that is off from e1 up to e2 (excluded) and returns it; 0 when all are on") \
  X(0, "rebound",                  2, 0, collisions,  rebound,                  built,           \
    "e1, e2", "exchanges the horizontal velocities of e1 and e2 along the line between them (elastic bounce)") \
  X(0, "rebound_yr",               2, 0, collisions,  rebound_yr,               built,           \
    "e1, e2", "spins e1 about y from its collision with e2")                                    \
  X(0, "volume_rebound",           4, 0, collisions,  volume_rebound,           built,           \
    "e, mode, up, down", "bounces e off the current volume; mode 0 probes e's box, else probes at that distance; true when it bounced") \
  X(0, "volume_slide",             5, 0, collisions,  volume_slide,             built,           \
    "e, mode, up, down, n", "slides e along the current volume (n = -1 pushes it back inside); true when it acted") \
  X(0, "track_record",             1, 0, tracks,      track_record,             built,           \
    "e", "appends e's motion of this tick to the track recording")                              \
  X(0, "track_record_reset",       0, 0, tracks,      track_record_reset,       built,           \
    "", "starts the track recording again from its beginning")                                  \
  X(0, "track_play",               2, 0, tracks,      track_play,               built,           \
    "e, t", "plays track t's next record onto e; -1 at the end (nothing played), else 0")       \
  X(0, "track_play_loop",          2, 0, tracks,      track_play_loop,          built,           \
    "e, t", "as track_play, starting again at the end; -1 on the tick it wrapped")              \
  X(0, "track_play_back",          2, 0, tracks,      track_play_back,          built,           \
    "e, t", "plays track t backwards onto e; -1 on the tick it wrapped")                        \
  X(0, "track_play_reset",         2, 0, tracks,      track_play_reset,         built,           \
    "t, n", "sets track t's playback position to record n")                                     \
  X(0, "spline",                   4, 0, tracks,      spline,                   built,           \
    "s, time, e, mode", "puts e at spline s (0 to 49) at time; mode 1 linear, else smooth")     \
  X(0, "spline_key_add",           3, 0, tracks,      spline_key_add,           built,           \
    "s, time, e", "adds to spline s the key at time at e's position (replacing a key at that time)") \
  X(0, "spline_key_set",           5, 0, tracks,      spline_key_set,           built,           \
    "s, time, x, y, z", "adds to spline s the key at time at x, y, z (replacing a key at that time)") \
  X(0, "spline_key_remove",        2, 0, tracks,      spline_key_remove,        built,           \
    "s, time", "removes spline s's key at time")                                                \
  X(1, "spline_pos_x",             3, 0, tracks,      spline_pos_x,             built,           \
    "s, time, mode", "the x of spline s at time (position units); mode 1 linear, else smooth")  \
  X(1, "spline_pos_y",             3, 0, tracks,      spline_pos_y,             built,           \
    "s, time, mode", "the y of spline s at time (position units); mode 1 linear, else smooth")  \
  X(1, "spline_pos_z",             3, 0, tracks,      spline_pos_z,             built,           \
    "s, time, mode", "the z of spline s at time (position units); mode 1 linear, else smooth")  \
  X(0, "race_on",                  1, 0, tracks,      race_on,                  built,           \
    "e", "adds e to the race (lap 0, next checkpoint 0)")                                       \
  X(0, "race_off",                 1, 0, tracks,      race_off,                 built,           \
    "e", "takes e out of the race")                                                             \
  X(1, "race_lap",                 1, 0, tracks,      race_lap,                 built,           \
    "e", "e's lap; -1 when e does not race")                                                    \
  X(1, "race_next_checkpoint",     1, 0, tracks,      race_next_checkpoint,     built,           \
    "e", "the checkpoint e must pass next; -1 when e does not race")                            \
  X(1, "race_position",            1, 0, tracks,      race_position,            built,           \
    "e", "e's place in the race, 1 = leading; -1 when e does not race")                         \
  X(0, "race_lap_set",             2, 0, tracks,      race_lap_set,             built,           \
    "e, n", "sets e's lap to n")                                                                \
  X(0, "race_next_checkpoint_set", 2, 0, tracks,      race_next_checkpoint_set, built,           \
    "e, n", "sets the checkpoint e must pass next to n")                                        \
  X(1, "checkpoint",               2, 0, tracks,      checkpoint,               built,           \
    "e, n", "true when e is passing checkpoint gate n (0 to 999)")                              \
  X(0, "checkpoint_add",           4, 0, tracks,      checkpoint_add,           built,           \
    "x1, z1, x2, z2", "adds a checkpoint gate from x1, z1 to x2, z2 (position units); at most 1000") \
  X(0, "checkpoint_reset",         0, 0, tracks,      checkpoint_reset,         built,           \
    "", "removes every checkpoint gate")                                                        \
  X(0, "checkpoint_height_set",    2, 0, tracks,      checkpoint_height_set,    built,           \
    "top, bottom", "limits the last added gate to heights bottom..top (position units)")        \
  X(0, "3dbg_color_set",           3, 0, scene,       3dbg_color_set,           built,           \
    "r, g, b", "colour of the 3D background (0 to 255 each)")                                   \
  X(1, "background_color",         1, 0, scene,       background_color,         built,           \
    "e", "palette colour of background element e; 0 for other elements")                        \
  X(1, "camera_fov",               1, 0, scene,       camera_fov,               built,           \
    "e", "camera e's field-of-view exponent (6 to 9); 0 for other elements")                    \
  X(1, "clip_distance",            0, 0, scene,       clip_distance,            built,           \
    "", "the clipping distance, in position units")                                             \
  X(0, "fog_set",                  2, 0, scene,       fog_set,                  built,           \
    "start, end", "fog from start to end (position units)")                                     \
  X(1, "fog_start",                0, 0, scene,       fog_start,                built,           \
    "", "where the fog starts (position units)")                                                \
  X(1, "fog_end",                  0, 0, scene,       fog_end,                  built,           \
    "", "where the fog is full (position units)")                                               \
  X(0, "fog_color_set",            3, 0, scene,       fog_color_set,            built,           \
    "r, g, b", "colour of the fog and of the scene background (0 to 255 each)")                 \
  X(0, "light_color_set",          4, 0, scene,       light_color_set,          built,           \
    "e, r, g, b", "colour of light e (0 to 255 each)")                                          \
  X(1, "light_color_red",          1, 0, scene,       light_color_red,          built,           \
    "e", "the red part (0 to 255) of light e's colour")                                         \
  X(1, "light_color_green",        1, 0, scene,       light_color_green,        built,           \
    "e", "the green part (0 to 255) of light e's colour")                                       \
  X(1, "light_color_blue",         1, 0, scene,       light_color_blue,         built,           \
    "e", "the blue part (0 to 255) of light e's colour")                                        \
  X(1, "light_intensity",          1, 0, scene,       light_intensity,          built,           \
    "e", "light e's intensity, 0 to 1023")                                                      \
  X(0, "light_intensity_set",      2, 0, scene,       light_intensity_set,      built,           \
    "e, i", "sets light e's intensity to i (0 to 1023)")                                        \
  X(0, "visual_color_set",         4, 0, scene,       visual_color_set,         built,           \
    "e, r, g, b", "colours visual e (0 to 255 each); r = -1 gives back its own colours")        \
  X(0, "visual_rgba_set",          5, 0, scene,       visual_rgba_set,          built,           \
    "e, r, g, b, a", "colours visual e with red, green, blue and alpha a (0 to 255 each)")      \
  X(1, "visual_picked",            1, 0, scene,       visual_picked,            built,           \
    "e", "true when e is the element last found under the mouse pointer")                       \
  X(1, "visual_picked_get",        0, 0, scene,       visual_picked_get,        built,           \
    "", "the element under the mouse pointer now, 0 for none")                                  \
  X(1, "visual_ray",               2, 0, scene,       visual_ray,               built,           \
    "e, t", "the element e points at (along its own z axis), 0 for none; t is moved to the hit point") \
  X(1, "translucent",              2, 0, scene,       translucent,              built,           \
    "e, f", "sprite or counter e drawn translucent when bit 0 of f is set, solid when clear")   \
  X(0, "animate",                  4, 0, scene,       animate,                  built,           \
    "e, first, last, speed", "steps e through frames first to last, speed 256 = one frame a call; first > last or a negative speed plays backwards") \
  X(1, "animation_frame",          1, 0, scene,       animation_frame,          built,           \
    "e", "e's current animation frame (1 = first)")                                             \
  X(0, "animation_frame_set",      2, 0, scene,       animation_frame_set,      built,           \
    "e, n", "shows frame n of e (1 to the frame count)")                                        \
  X(1, "last_animation_frame",     1, 0, scene,       last_animation_frame,     built,           \
    "e", "e's number of animation frames")                                                      \
  X(0, "scale_set",                4, 0, scene,       scale_set,                built,           \
    "e, x, y, z", "scales visual e by x, y, z per mille (1000 = its own size)")                 \
  X(0, "flat_scale_set",           3, 0, scene,       flat_scale_set,           built,           \
    "e, w, h", "sets flat shape e's width and height (1/1000 metre)")                           \
  X(1, "flat_scale_x",             1, 0, scene,       flat_scale_x,             built,           \
    "e", "e's scale x: a flat shape's width in 1/1000 metre, a visual's scale per mille")       \
  X(1, "scale_x",                  1, 0, scene,       flat_scale_x,             built,           \
    "e", "e's scale x: a flat shape's width in 1/1000 metre, a visual's scale per mille")       \
  X(1, "flat_scale_y",             1, 0, scene,       flat_scale_y,             built,           \
    "e", "e's scale y: a flat shape's height in 1/1000 metre, a visual's scale per mille")      \
  X(1, "scale_y",                  1, 0, scene,       flat_scale_y,             built,           \
    "e", "e's scale y: a flat shape's height in 1/1000 metre, a visual's scale per mille")      \
  X(1, "scale_z",                  1, 0, scene,       scale_z,                  built,           \
    "e", "visual e's scale z (per mille)")                                                      \
  X(0, "frame_refresh",            1, 0, scene,       frame_refresh,            built,           \
    "e", "redraws frame element e")                                                             \
  X(0, "frame_refresh_all",        0, 0, scene,       frame_refresh_all,        built,           \
    "", "redraws every shown frame element")                                                    \
  X(0, "debug",                    1, 0, scene,       debug,                    built,           \
    "v", "shows v in decimal and hexadecimal on a debug line at the bottom of every following picture") \
  X(1, "sprite_3d_pos",            5, 0, sprites,     sprite_3d_pos,            built,           \
    "e, t, dx, dy, camera", "puts sprite t on the screen where camera sees e, moved by dx, dy pixels; returns e's depth") \
  X(0, "sprite_clip_set",          5, 0, sprites,     sprite_clip_set,          built,           \
    "e, x1, x2, y1, y2", "sets the screen rectangle (pixels) sprite or counter e is drawn within") \
  X(1, "sprite_clip_x1",           1, 0, sprites,     sprite_clip_x1,           built,           \
    "e", "the left edge (pixels) of e's clip rectangle")                                        \
  X(1, "sprite_clip_x2",           1, 0, sprites,     sprite_clip_x2,           built,           \
    "e", "the right edge (pixels) of e's clip rectangle")                                       \
  X(1, "sprite_clip_y1",           1, 0, sprites,     sprite_clip_y1,           built,           \
    "e", "the top edge (pixels) of e's clip rectangle")                                         \
  X(1, "sprite_clip_y2",           1, 0, sprites,     sprite_clip_y2,           built,           \
    "e", "the bottom edge (pixels) of e's clip rectangle")                                      \
  X(1, "sprite_picked",            1, 0, sprites,     sprite_picked,            built,           \
    "e", "true when the mouse pointer is over a pixel of sprite e")                             \
  X(1, "sprite_dim_x",             1, 0, sprites,     sprite_dim_x,             built,           \
    "e", "width of sprite e's current image (pixels); 0 for other elements")                    \
  X(1, "sprite_dim_y",             1, 0, sprites,     sprite_dim_y,             built,           \
    "e", "height of sprite e's current image (pixels); 0 for other elements")                   \
  X(1, "counter_picked",           1, 0, sprites,     counter_picked,           built,           \
    "e", "true when the mouse pointer is over a digit of counter e")                            \
  X(0, "play_sound",               1, 0, sound,       play_sound,               built,           \
    "e", "plays e's sound from its start (looping unless single-play)")                         \
  X(0, "stop_sound",               1, 0, sound,       stop_sound,               built,           \
    "e", "stops e's sound")                                                                     \
  X(1, "sound_status",             1, 0, sound,       sound_status,             built,           \
    "e", "true while e's sound is playing")                                                     \
  X(0, "hearer",                   1, 0, sound,       hearer,                   built,           \
    "e", "makes e the ears of the 3D sound")                                                    \
  X(0, "listener",                 1, 0, sound,       hearer,                   built,           \
    "e", "makes e the ears of the 3D sound")                                                    \
  X(0, "samplerate_set",           2, 0, sound,       samplerate_set,           built,           \
    "e, r", "playback rate of e's sound: 4096 as recorded, 8192 twice as fast")                 \
  X(0, "sound_rate_set",           2, 0, sound,       samplerate_set,           built,           \
    "e, r", "playback rate of e's sound: 4096 as recorded, 8192 twice as fast")                 \
  X(0, "sound_mode_set",           2, 0, sound,       sound_mode_set,           built,           \
    "e, m", "1 plays e's sound once, 0 loops it")                                               \
  X(0, "stop_sound_system",        0, 0, sound,       stop_sound_system,        built,           \
    "", "closes the sound, remembering what played")                                            \
  X(0, "restart_sound_system",     0, 0, sound,       restart_sound_system,     built,           \
    "", "opens the sound again and replays what played")                                        \
  X(0, "play_set",                 5, 0, sound,       play_set,                 built,           \
    "x, y, w, h, n", "place and size (pixels) of the media window, and how often a play( clip repeats") \
  X(0, "stop_task",                0, 0, sound,       stop_task,                built,           \
    "", "closes the media clip started by play_task(")                                          \
  X(1, "play_task_status",         0, 0, sound,       play_task_status,         built,           \
    "", "true while the clip started by play_task( is playing")                                 \
  X(1, "keyboard",                 1, 0, input,       keyboard,                 built,           \
    "code", "true while the key with that scan code is down (up 72, down 80, left 75, right 77, space 57, Enter 28)") \
  X(1, "any_input",                0, 0, input,       any_input,                built,           \
    "", "true while a key, mouse button or joystick button is down")                            \
  X(0, "mouse_on",                 0, 0, input,       mouse_on,                 built,           \
    "", "does nothing (kept for old brains)")                                                   \
  X(0, "mouse_off",                0, 0, input,       mouse_off,                built,           \
    "", "does nothing (kept for old brains)")                                                   \
  X(1, "mouse_x",                  0, 0, input,       mouse_x,                  built,           \
    "", "mouse x on the screen, 0 to 639")                                                      \
  X(1, "mouse_y",                  0, 0, input,       mouse_y,                  built,           \
    "", "mouse y on the screen, 0 to 479")                                                      \
  X(1, "mouse_click",              0, 0, input,       mouse_click,              built,           \
    "", "mouse buttons down: 1 left, 2 right, 3 both")                                          \
  X(0, "mouse_set",                2, 0, input,       mouse_set,                built,           \
    "x, y", "moves the mouse pointer to x, y (pixels)")                                         \
  X(1, "joy_b",                    1, 0, input,       joy_b,                    built,           \
    "m", "joystick 1 buttons AND mask m: 16 tests button 0, 32 button 1, ...")                  \
  X(1, "joy1_b",                   1, 0, input,       joy_b,                    built,           \
    "m", "joystick 1 buttons AND mask m: 16 tests button 0, 32 button 1, ...")                  \
  X(1, "joy2_b",                   1, 0, input,       joy2_b,                   built,           \
    "m", "joystick 2 buttons AND mask m: 16 tests button 0, 32 button 1, ...")                  \
  X(1, "joy1_x",                   2, 0, input,       joy1_x,                   built,           \
    "a, b", "joystick 1 axis x mapped to a..b (centred gives the middle)")                      \
  X(1, "joy1_y",                   2, 0, input,       joy1_y,                   built,           \
    "a, b", "joystick 1 axis y mapped to a..b (centred gives the middle)")                      \
  X(1, "joy1_z",                   2, 0, input,       joy1_z,                   built,           \
    "a, b", "joystick 1 axis z mapped to a..b (centred gives the middle)")                      \
  X(1, "joy2_x",                   2, 0, input,       joy2_x,                   built,           \
    "a, b", "joystick 2 axis x mapped to a..b (centred gives the middle)")                      \
  X(1, "joy2_y",                   2, 0, input,       joy2_y,                   built,           \
    "a, b", "joystick 2 axis y mapped to a..b (centred gives the middle)")                      \
  X(1, "joy2_z",                   2, 0, input,       joy2_z,                   built,           \
    "a, b", "joystick 2 axis z mapped to a..b (centred gives the middle)")                      \
  X(1, "joy1_xr",                  0, 0, input,       joy1_xr,                  built,           \
    "", "joystick 1 rotation x as the device gives it")                                         \
  X(1, "joy1_yr",                  0, 0, input,       joy1_yr,                  built,           \
    "", "joystick 1 rotation y as the device gives it")                                         \
  X(1, "joy1_zr",                  0, 0, input,       joy1_zr,                  built,           \
    "", "joystick 1 rotation z as the device gives it")                                         \
  X(1, "joy2_xr",                  0, 0, input,       joy2_xr,                  built,           \
    "", "joystick 2 rotation x as the device gives it")                                         \
  X(1, "joy2_yr",                  0, 0, input,       joy2_yr,                  built,           \
    "", "joystick 2 rotation y as the device gives it")                                         \
  X(1, "joy2_zr",                  0, 0, input,       joy2_zr,                  built,           \
    "", "joystick 2 rotation z as the device gives it")                                         \
  X(1, "joy1_dir1",                0, 0, input,       joy1_dir1,                built,           \
    "", "joystick 1 hat 1: -1 centred, else its direction in angle units clockwise from north") \
  X(1, "joy1_dir2",                0, 0, input,       joy1_dir2,                built,           \
    "", "joystick 1 hat 2: -1 centred, else its direction in angle units clockwise from north") \
  X(1, "joy1_dir3",                0, 0, input,       joy1_dir3,                built,           \
    "", "joystick 1 hat 3: -1 centred, else its direction in angle units clockwise from north") \
  X(1, "joy1_dir4",                0, 0, input,       joy1_dir4,                built,           \
    "", "joystick 1 hat 4: -1 centred, else its direction in angle units clockwise from north") \
  X(1, "joy2_dir1",                0, 0, input,       joy2_dir1,                built,           \
    "", "joystick 2 hat 1: -1 centred, else its direction in angle units clockwise from north") \
  X(1, "joy2_dir2",                0, 0, input,       joy2_dir2,                built,           \
    "", "joystick 2 hat 2: -1 centred, else its direction in angle units clockwise from north") \
  X(1, "joy2_dir3",                0, 0, input,       joy2_dir3,                built,           \
    "", "joystick 2 hat 3: -1 centred, else its direction in angle units clockwise from north") \
  X(1, "joy2_dir4",                0, 0, input,       joy2_dir4,                built,           \
    "", "joystick 2 hat 4: -1 centred, else its direction in angle units clockwise from north") \
  X(0, "machine_number_set",       1, 0, network,     machine_number_set,       built,           \
    "n", "sets this machine's number to n (at most 100)")                                       \
  X(1, "machine_status",           1, 0, network,     machine_status,           built,           \
    "n", "0 for no machine, else machine n's message count (0 = silent); for this machine 1 (2 when its number is used twice)") \
  X(1, "machine_element",          1, 0, network,     machine_element,          built,           \
    "e", "the machine number owning e (0 = the host)")                                          \
  X(0, "enable",                   1, 0, network,     enable,                   built,           \
    "e", "lets e's brain run again on this machine")                                            \
  X(0, "disable",                  1, 0, network,     disable,                  built,           \
    "e", "stops e's brain on this machine (its state still arrives over the network)")          \
  X(1, "machine_number",           0, 0, network,     machine_number,           built,           \
    "", "this machine's number")                                                                \
  X(1, "network_mismatch",         0, 0, network,     network_mismatch,         built,           \
    "", "true when a message of another session arrived")                                       \
  X(1, "network_mode",             0, 0, network,     network_mode,             built,           \
    "", "true in a network game")                                                               \
  X(1, "host",                     0, 0, network,     host,                     built,           \
    "", "true on the host machine")                                                             \
  X(1, "element_find",             4, 0, network,     element_find,             built,           \
    "e, mask, count, kind", "the count-th element after (kind > 0) or before (kind < 0) e with id AND mask; kind 1 any, 2 off, 3 on; 0 when none") \
  X(1, "machine_element_find",     4, 0, network,     machine_element_find,     built,           \
    "e, mask, machine, kind", "the first element after (kind > 0) or before (kind < 0) e with id AND mask owned by machine; kind 1 any, 2 off, 3 on")

// Handlers of the file instructions (run(, run_task(, play(, play_task(, globals_save(,
// globals_load(): X(handler, family, status), same rules as above; the handler receives the
// address of the NUL-terminated file name in EAX and, for run and play, the task flag in EBX.
#define ZUVEL_BRAIN_FILE_HANDLERS(X) \
  X(run_program,  run_control, built)   \
  X(play_media,   sound,       built)   \
  X(globals_save, globals,     built)   \
  X(globals_load, globals,     built)  
