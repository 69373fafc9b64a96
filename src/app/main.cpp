/*
 * Passes the process arguments to CCalqueMakerApp and returns its exit status.
 */
#include "app/CalqueMakerApp.h"

int main(int argc, char** argv)
{
    CCalqueMakerApp app;
    return app.InitInstance(argc, argv);
}
