#pragma once

// Tells screen readers what the window's drawn controls are: a picture that acts as a button
// (the image buttons, the close button, the opening picture) is a button they can press, the
// lamp an indicator, the gauge a progress bar with its range and progress. Their names are
// their accessible names. Safe to call more than once.
void installAccessibleControls();
