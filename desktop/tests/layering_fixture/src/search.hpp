#pragma once
// A header below the window.
