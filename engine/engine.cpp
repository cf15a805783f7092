// placeholder: the engine layer lives here
