#pragma once

// The application: starts the platform services, runs the host (and with it
// the layout window, inside which all work happens), and shuts down.
class CCalqueMakerApp {
public:
    // Runs the whole program; returns the process's exit status.
    int InitInstance(int argc, char** argv);
};
