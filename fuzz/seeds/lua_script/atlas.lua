return { { name = 'ok', atlas = 'gui', uOffset = 0, vOffset = 0.5, width = 0.25, height = 0.125 },
         bar = { name = 'bar', atlas = 'bars.tga', uOffset = 0.5, vOffset = 0, width = 0.5, height = 1 } }
