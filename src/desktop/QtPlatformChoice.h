#pragma once

// Before the application object exists: asks Qt for the platform that the
// desktop backend works with, unless the user chose one.
void ChooseQtPlatform();
