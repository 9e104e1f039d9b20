#pragma once

// The library's application delegate: it declares nothing of its own.
class KqAppDelegate {};
