// Fine: nothing.
#pragma once
