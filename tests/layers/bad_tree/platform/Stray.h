// Bad: a file of the platform outside its folders.
#pragma once
