#pragma once

namespace kelt {

// Without a GPU render node (/dev/dri/renderD*) OpenGL is a software rasteriser: compositing through
// it only adds its start-up (about 200 ms before the first paint, in both processes) and CPU time, so
// the window paints without it. With a GPU, or when the user chose either way, nothing changes.
bool has_gpu_render_node();
// Before the web context exists: the choice is read when WebKit starts its processes.
void choose_compositing_mode();

}  // namespace kelt
