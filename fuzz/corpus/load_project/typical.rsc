/home/ann/game/data.dsr
1
/home/ann/game/game.dsc
/home/ann/game/pics/Logo.BMP
/home/ann/game/sounds/click.wav
