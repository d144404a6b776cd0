// errors.h - the layer's handlers in place of Xlib's, whose reports are several lines and
// an exit: errors about the watched window of another program mean it is gone, errors about the
// own window mean another client destroyed it (it then closes), any other is one line and
// status 1; a lost connection is one line and status 1.
#pragma once

void InstallXErrorHandlers();
