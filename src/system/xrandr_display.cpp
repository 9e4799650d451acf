#include "system/xrandr_display.h"

#include <X11/extensions/Xrandr.h>

namespace {

// A request the server refuses (a mode gone meanwhile, say) must not end the guardian before it
// has put back the rest: Xlib's default handler would exit.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

int sizeOfMode(const XRRScreenResources* resources, RRMode mode, bool height) {
    for (int i = 0; i < resources->nmode; ++i) {
        if (resources->modes[i].id == mode) {
            return static_cast<int>(height ? resources->modes[i].height
                                           : resources->modes[i].width);
        }
    }
    return 0;
}

CrtcRecord readCrtc(Display* display, XRRScreenResources* resources, RRCrtc id) {
    CrtcRecord record;
    record.id = id;
    XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, id);
    if (info == nullptr) {
        return record;
    }
    record.mode = info->mode;
    record.x = info->x;
    record.y = info->y;
    record.rotation = info->rotation;
    record.width = sizeOfMode(resources, info->mode, false);
    record.height = sizeOfMode(resources, info->mode, true);
    for (int i = 0; i < info->noutput; ++i) {
        record.outputs.push_back(info->outputs[i]);
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, info->outputs[i]);
        record.outputNames.emplace_back(output != nullptr ? output->name : "");
        if (output != nullptr) {
            XRRFreeOutputInfo(output);
        }
    }
    XRRFreeCrtcInfo(info);
    return record;
}

void setCrtc(Display* display, XRRScreenResources* resources, const CrtcRecord& crtc) {
    std::vector<RROutput> outputs(crtc.outputs.begin(), crtc.outputs.end());
    XRRSetCrtcConfig(display, resources, crtc.id, CurrentTime, crtc.x, crtc.y, crtc.mode,
                     static_cast<Rotation>(crtc.rotation), outputs.data(),
                     static_cast<int>(outputs.size()));
}

} // namespace

bool hasCrtcRandr(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XRRQueryExtension(display, &eventBase, &errorBase) != 0 &&
           XRRQueryVersion(display, &major, &minor) != 0 && (major > 1 || minor >= 2);
}

bool readDisplay(Display* display, DisplayRecord& record) {
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) {
        return false;
    }
    record = DisplayRecord{};
    // Asked of the server: Xlib's own screen sizes are those of the moment the connection opened.
    Window rootReturn = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(display, root, &rootReturn, &x, &y, &width, &height, &border, &depth);
    record.width = static_cast<int>(width);
    record.height = static_cast<int>(height);
    // The physical size as the connection was opened: right for the record the guardian takes
    // first thing; the restore decision reads only pixels.
    record.widthMm = DisplayWidthMM(display, screen);
    record.heightMm = DisplayHeightMM(display, screen);
    for (int i = 0; i < resources->ncrtc; ++i) {
        record.crtcs.push_back(readCrtc(display, resources, resources->crtcs[i]));
    }
    XRRFreeScreenResources(resources);
    return true;
}

void applyRestore(Display* display, const DisplayRecord& recorded, const RestorePlan& plan) {
    if (plan.restore.empty()) {
        return;
    }
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (resources == nullptr) {
        return;
    }
    XSetErrorHandler(ignoreXError);
    XGrabServer(display);
    for (const CrtcRecord& crtc : plan.restore) {
        XRRSetCrtcConfig(display, resources, crtc.id, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr,
                         0);
    }
    // The server refuses a CRTC larger than the screen, so the screen takes its size first.
    if (plan.resizeScreen) {
        XRRSetScreenSize(display, root, recorded.width, recorded.height, recorded.widthMm,
                         recorded.heightMm);
    }
    for (const CrtcRecord& crtc : plan.restore) {
        setCrtc(display, resources, crtc);
    }
    XUngrabServer(display);
    XSync(display, False);
    XRRFreeScreenResources(resources);
}
